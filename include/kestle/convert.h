// The conversion library: every exported text and number conversion.  User
// programs may call these as well as compiled code.
#pragma once

#include "kestle/cvt_foreign.h"   // VAX, IBM and Cray floating formats
#include "kestle/cvt_int.h"       // integers, logicals and B, O, Z data to and from text
#include "kestle/cvt_lex.h"       // the numeric-token lexer of list-directed input
#include "kestle/cvt_real.h"      // real output fields: F, E, D, G, EN, ES, EX
#include "kestle/cvtas.h"         // the binary-to-decimal digit engine
#include "kestle/cvtas_parse.h"   // the decimal-to-binary engine and its front-ends
#include "kestle/fmt_val.h"       // one I/O item under one edit descriptor

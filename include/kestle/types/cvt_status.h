// Status numbers of the conversion routines.
#pragma once

enum cvt_status : int {
    cvt_ok              = 0,
    cvt_not_a_number    = 1,   // the text is not a number or logical value
    cvt_field_narrow    = 2,   // output field too narrow (filled with '*')
    cvt_bad_char        = 3,
    cvt_bad_flags       = 4,   // bad flags or options
    cvt_bad_radix       = 5,
    cvt_bad_width       = 6,   // bad width, length or count
    cvt_overflow        = 8,   // out of range or overflow
    cvt_underflow       = 9,   // on request
    cvt_nan             = 10,  // a NaN written or read
    cvt_zero_digits     = 11,  // the digit engine: every digit delivered is zero
    cvt_infinity        = 12,  // an infinity written or read
    cvt_invalid_operand = 13,
    cvt_record_overflow = 14,  // too narrow where it counts as record overflow
    cvt_plus_infinity   = 15,  // +Infinity into a format without infinities
    cvt_minus_infinity  = 16,
};

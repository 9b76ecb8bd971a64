// The C library's complex functions, by their C names and C convention
// (values by value: float _Complex in one vector register, double _Complex
// in two).  Declared here because C++ maps <complex.h> onto <complex>;
// reached through the global offset table, as the forwarding entries jump
// to them.
#pragma once

extern "C" {
float cabsf(float _Complex z) __attribute__((noplt));
float _Complex ccosf(float _Complex z) __attribute__((noplt));
float _Complex cexpf(float _Complex z) __attribute__((noplt));
float _Complex clogf(float _Complex z) __attribute__((noplt));
float _Complex clog10f(float _Complex z) __attribute__((noplt));
float _Complex csinf(float _Complex z) __attribute__((noplt));
float _Complex csqrtf(float _Complex z) __attribute__((noplt));
float _Complex ctanf(float _Complex z) __attribute__((noplt));

double cabs(double _Complex z) __attribute__((noplt));
double _Complex ccos(double _Complex z) __attribute__((noplt));
double _Complex cexp(double _Complex z) __attribute__((noplt));
double _Complex clog(double _Complex z) __attribute__((noplt));
double _Complex clog10(double _Complex z) __attribute__((noplt));
double _Complex csin(double _Complex z) __attribute__((noplt));
double _Complex csqrt(double _Complex z) __attribute__((noplt));
double _Complex ctan(double _Complex z) __attribute__((noplt));
}

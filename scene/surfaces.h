// The three height functions that the scenes plot, and the normal distribution approximation.
#pragma once

#include <cstddef>

double sinCos(double x, double y);

// Abramowitz and Stegun 26.2.16 with the program's own constants: within about 1.2e-5 of the
// exact distribution function, and normalCdf(0) lies about 8.2e-8 below 0.5.
double normalCdf(double x);

// normalCdf(x) times cos y: the second factor is a cosine, not another normal value.
double normalProduct(double x, double y);

// Iterations (0 to 16, as a double) of z = z*z + c for c = y + x*i before |z| exceeds 2.
double mandelbrotCount(double x, double y);
// counts[i] = mandelbrotCount(xs[i], y) for every i below count, the same doubles, several points
// at a time.
void mandelbrotCounts(const double* xs, size_t count, double y, double* counts);

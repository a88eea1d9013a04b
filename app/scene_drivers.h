// The three menu choices: each plots its scene on the screen device in the current graphics mode.
#pragma once

#include <cstdint>

int16_t plotSineCosine();
int16_t plotNormalProduct();
int16_t plotMandelbrot();

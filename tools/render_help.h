// The render tool's --help text.
#pragma once

extern const char* const kRenderHelp;

// A file that includes one header, LUMACAST_PROBE_HEADER, compiled with one layer's include
// flags by the layer checks of tests/CMakeLists.txt.
#include LUMACAST_PROBE_HEADER

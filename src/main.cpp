/*
 * Hands the main thread to lumacast::run, which never returns.
 */
#include "src/run.hpp"

int main() {
    lumacast::run();
}

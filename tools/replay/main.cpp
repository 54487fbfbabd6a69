#include "replay.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    try {
        return tazel::replay::Main({argv + 1, argv + argc}, std::cout, std::cerr);
    } catch (const std::exception& e) {
        // Anything but a run-time failure is a fault of the cycle or of the replay itself.
        std::cout.flush();
        std::cerr << "Tazel_Morvish_Replay: internal error: " << e.what() << '\n';
        return 1;
    }
}

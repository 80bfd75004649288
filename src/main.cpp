#include "shell/run.hpp"

int main(int argc, char** argv) { return marovent::run(argc, argv); }

// The yardstick of the server's start: a trivial C++ program, built the default way (the C++
// runtime as a shared library), that answers its first input line with that line.
#include <iostream>
#include <string>

int main() {
    std::string line;
    if (std::getline(std::cin, line)) std::cout << line << std::endl;
    return 0;
}

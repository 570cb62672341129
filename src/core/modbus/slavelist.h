#pragma once

#include <string>
#include <vector>

// A list of slave addresses as typed on a command line: "1,2,3,4", "1-4",
// "1-3,7". Each address 1 to 247 (0 is the broadcast address, 248 and above
// are reserved), each once, every range ascending, no empty item. Plain C++,
// so the simulator shares it with lmvcore.
namespace slavelist {

enum class Fault {
    None,
    EmptyItem,    // "1,,2", "1,2,", ""
    NotAnAddress, // not plain digits, or outside 1 to 247
    Backwards,    // "4-2"
    Repeated,     // "1,2,1", "1-3,2"
};

struct Parsed
{
    std::vector<int> slaves; // in the order given; empty on a fault
    Fault fault = Fault::None;
    std::string item; // the item at fault ("4-2"), or the repeated address
};

Parsed parse(const std::string &text);

} // namespace slavelist

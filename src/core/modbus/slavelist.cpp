/*
 * Splits the text at commas and expands each item into addresses, stopping at the first fault.
 * Every item appends to the same list, so repeats are caught across items: "1-3,2" appends 1, 2
 * and 3, then finds 2 again and fails as Repeated with item "2". On a fault, failed() replaces the
 * whole result, which empties the list.
 */
#include "core/modbus/slavelist.h"

#include <algorithm>

namespace slavelist {

namespace {

constexpr int lowestSlave = 1;
constexpr int highestSlave = 247;

bool parseAddress(const std::string &text, int *address)
{
    // At most three plain digits, so stoi cannot overflow and signs or spaces are refused; "007"
    // passes as 7.
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    *address = std::stoi(text);
    return *address >= lowestSlave && *address <= highestSlave;
}

Parsed failed(Fault fault, const std::string &item)
{
    Parsed parsed;
    parsed.fault = fault;
    parsed.item = item;
    return parsed;
}

// "N" or "N-M" with N <= M, appended to parsed->slaves.
bool parseItem(const std::string &item, Parsed *parsed)
{
    if (item.empty()) {
        *parsed = failed(Fault::EmptyItem, item);
        return false;
    }
    const size_t dash = item.find('-');
    int low = 0, high = 0;
    // Without a dash the same text fills both ends, giving a one-address range. "1-" and "-3" fail
    // because one side is empty. "1-2-3" fails because its right side "2-3" is not plain digits.
    const bool addresses = dash == std::string::npos ? parseAddress(item, &low) && parseAddress(item, &high)
                                                     : parseAddress(item.substr(0, dash), &low) &&
                                                           parseAddress(item.substr(dash + 1), &high);
    if (!addresses) {
        *parsed = failed(Fault::NotAnAddress, item);
        return false;
    }
    if (low > high) {
        *parsed = failed(Fault::Backwards, item);
        return false;
    }
    for (int slave = low; slave <= high; ++slave) {
        if (std::find(parsed->slaves.begin(), parsed->slaves.end(), slave) != parsed->slaves.end()) {
            *parsed = failed(Fault::Repeated, std::to_string(slave));
            return false;
        }
        parsed->slaves.push_back(slave);
    }
    return true;
}

} // namespace

Parsed parse(const std::string &text)
{
    Parsed parsed;
    size_t begin = 0;
    while (true) {
        const size_t comma = text.find(',', begin);
        // With no further comma, substr takes the rest of the text. So "" and a trailing comma
        // each end in an empty item, which fails as EmptyItem.
        if (!parseItem(text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin),
                       &parsed))
            return parsed;
        if (comma == std::string::npos)
            return parsed;
        begin = comma + 1;
    }
}

} // namespace slavelist

#pragma once
// The drivers this program offers, in a fixed order, in place of a system-wide driver registry: "JACK",
// "ALSA", "PulseAudio" and "Null", each a named factory. A driver's index is its position. Opening creates
// the driver object (nothing touches a device before its init); closing destroys it.
//
// Main thread only. Tests add rows of their own (AddRowForTests) before constructing a list.

#include "platform/audio/CAsioDriver.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Error codes of the list's own calls.
constexpr long kDriverListError = -5000;        // the factory made no driver
constexpr long kDriverListNoOutPointer = -5001; // no place to put the opened driver
constexpr long kDriverListAlreadyOpen = -5002;
constexpr long kDriverListNoSuchIndex = -5003;

struct DriverRow
{
    std::string name;
    std::function<std::unique_ptr<CAsioDriver>()> create;
};

class CAsioDriverList
{
public:
    CAsioDriverList();
    virtual ~CAsioDriverList();
    CAsioDriverList(const CAsioDriverList&) = delete;
    CAsioDriverList& operator=(const CAsioDriverList&) = delete;

    long asioGetNumDev() const;
    // Opens the driver at index (0 on success) and gives its object; the list keeps owning it.
    long asioOpenDriver(int index, CAsioDriver** driver);
    long asioCloseDriver(int index);
    // The name as a host stores it: whole when shorter than 32 characters, else its first 28 characters
    // and "..." (so that it fits the 32-character field). size is the buffer's, at least 32.
    long asioGetDriverName(int index, char* name, int size) const;

    // The built-in rows, in the order offered.
    static std::vector<DriverRow> StandardRows();
    // Rows that lists constructed from now on add after the standard ones.
    static void AddRowForTests(DriverRow row);
    static void ClearRowsForTests();

private:
    struct Node
    {
        DriverRow row;
        std::unique_ptr<CAsioDriver> driver;
    };
    std::vector<Node> m_nodes;
};

/*
 * Holds a table of named factories, each paired with the driver object it made, or null while
 * closed. The constructor fills the table from the standard rows and then the test rows, and its
 * size stays fixed afterwards, so an index keeps its meaning for the life of the list. Opening and
 * closing only fill or empty the driver slot of a row.
 */
#include "platform/audio/CAsioDriverList.h"

#include "platform/audio/CJackDriver.h"
#include "platform/audio/CNullDriver.h"
#include "platform/audio/CRtAudioDriver.h"

#include <cstring>

namespace
{

std::vector<DriverRow>& TestRows()
{
    // A function-local static is built on first use, so rows can be added even during static
    // initialisation elsewhere.
    static std::vector<DriverRow> rows;
    return rows;
}

template <class Driver, class... Args> DriverRow MakeRow(const char* name, Args... args)
{
    // Arguments are captured by value, so the factory can outlive this call and make a new driver
    // at each opening.
    return DriverRow{name,
                     [=]() -> std::unique_ptr<CAsioDriver> { return std::make_unique<Driver>(args...); }};
}

} // namespace

std::vector<DriverRow> CAsioDriverList::StandardRows()
{
    return {MakeRow<CJackDriver>("JACK"), MakeRow<CRtAudioDriver>("ALSA", RtAudioBackEnd::Alsa),
            MakeRow<CRtAudioDriver>("PulseAudio", RtAudioBackEnd::Pulse), MakeRow<CNullDriver>("Null")};
}

void CAsioDriverList::AddRowForTests(DriverRow row)
{
    TestRows().push_back(std::move(row));
}

void CAsioDriverList::ClearRowsForTests()
{
    TestRows().clear();
}

CAsioDriverList::CAsioDriverList()
{
    for (DriverRow& row : StandardRows())
        m_nodes.push_back(Node{std::move(row), nullptr});
    // Copied rather than moved, so that lists constructed later get the same test rows.
    for (const DriverRow& row : TestRows())
        m_nodes.push_back(Node{row, nullptr});
}

// The drivers go before the rows that made them (a test's factory may own state the driver uses).
CAsioDriverList::~CAsioDriverList()
{
    // A separate pass empties every slot before any row is destroyed, which also covers a driver
    // using state owned by another row's factory.
    for (Node& node : m_nodes)
        node.driver.reset();
}

long CAsioDriverList::asioGetNumDev() const
{
    return static_cast<long>(m_nodes.size());
}

long CAsioDriverList::asioOpenDriver(int index, CAsioDriver** driver)
{
    if (driver == nullptr)
        return kDriverListNoOutPointer;
    if (index < 0 || index >= asioGetNumDev())
        return kDriverListNoSuchIndex;
    Node& node = m_nodes[static_cast<size_t>(index)];
    if (node.driver)
        return kDriverListAlreadyOpen;
    // An empty std::function would throw when called, so it is treated like a factory that
    // returned null. The slot then stays empty, and opening can be tried again.
    node.driver = node.row.create ? node.row.create() : nullptr;
    if (!node.driver)
        return kDriverListError;
    *driver = node.driver.get();
    return 0;
}

long CAsioDriverList::asioCloseDriver(int index)
{
    if (index < 0 || index >= asioGetNumDev())
        return kDriverListNoSuchIndex;
    // Closing a row that is not open does nothing and still returns 0. Pointers given out by
    // asioOpenDriver dangle after this.
    m_nodes[static_cast<size_t>(index)].driver.reset();
    return 0;
}

long CAsioDriverList::asioGetDriverName(int index, char* name, int size) const
{
    if (index < 0 || index >= asioGetNumDev() || name == nullptr || size < asio::kDriverNameSize)
        return kDriverListNoSuchIndex;
    const std::string& full = m_nodes[static_cast<size_t>(index)].row.name;
    // A name of 31 characters fits whole with its terminator; one of 32 becomes 28 characters,
    // three dots and the terminator, again 32 bytes.
    if (full.size() < static_cast<size_t>(asio::kDriverNameSize))
    {
        std::memcpy(name, full.c_str(), full.size() + 1);
        return 0;
    }
    constexpr size_t kKept = asio::kDriverNameSize - 4; // room for "..." and the terminator
    std::memcpy(name, full.data(), kKept);
    std::memcpy(name + kKept, "...", 4);
    return 0;
}

// The event stream's line splitting. The first byte chooses where the rest is cut into chunks, as the network
// cuts it: every cut gives the same lines as the whole at once, and no line holds a line break.

#include "data/event_stream.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

std::vector<QByteArray> split(const QByteArray& bytes, std::size_t chunk)
{
    wb::LineSplitter splitter;
    std::vector<QByteArray> lines;
    for (qsizetype at = 0; at < bytes.size(); at += static_cast<qsizetype>(chunk)) {
        splitter.feed(bytes.mid(at, static_cast<qsizetype>(chunk)));
        while (auto line = splitter.next(false))
            lines.push_back(*line);
    }
    while (auto line = splitter.next(true))
        lines.push_back(*line);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = 1 + data[0] % 16;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    try {
        const std::vector<QByteArray> whole = split(bytes, static_cast<std::size_t>(bytes.size()) + 1);
        const std::vector<QByteArray> cut = split(bytes, chunk);
        if (whole != cut)
            std::abort();
        qsizetype total = 0;
        for (const QByteArray& line : whole) {
            if (line.contains('\n') || line.contains('\r'))
                std::abort();
            total += line.size() + 1;
        }
        if (total > bytes.size() + 1)
            std::abort();
    } catch (const std::exception&) {
        // A splitter that refuses a line beyond its size limit ends the connection; that is not a fault here.
    }
    return 0;
}

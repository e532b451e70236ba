// Files handed to the SAX reader are outside input: any bytes give an answer, never a fault,
// and a refused event ends the parse.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/io/native_path.h"
#include "xml/sax/xml_sax.h"

namespace {

// One private file for the whole run, rewritten for every input.
const std::string& InputPath() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. mkstemp replaces the six X characters in
        // place, so it needs the string's writable data().
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/wexo-sax-fuzz-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0) std::abort();
        close(fd);
        std::atexit([] { unlink(InputPath().c_str()); });
        return pattern;
    }();
    return path;
}

// Stands in for a client that refuses the event at which the count reaches the limit: with limit
// 3, events one and two return true and the third returns false. Reading the lengths makes each
// handler touch the texts it is given.
struct Counter {
    bool Start(WXmlSax::Text, const std::vector<WXmlSax::Attribute>& attributes) {
        for (const auto& a : attributes) seen += a.name.GetLength() + a.value.GetLength();
        return ++events < limit;
    }
    bool Text(WXmlSax::Text text) {
        seen += text.GetLength();
        return ++events < limit;
    }
    int events = 0;
    int limit = 0;
    size_t seen = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Mode "wb" cuts the file to zero length, so nothing of a longer earlier input stays behind.
    // The close flushes the bytes before the parser opens the file by its path.
    FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    const std::wstring path = SystemIO::Native::FromUtf8(InputPath());

    // The first pass has a limit meant to be out of reach, so the parse runs its full course; the
    // second refuses the third event.
    for (int limit : {1 << 30, 3}) {
        WXmlSax sax;
        Counter counter;
        counter.limit = limit;
        sax.OnStartElement =
            WexoUtils::Delegate<bool(WXmlSax::Text, const std::vector<WXmlSax::Attribute>&)>::
                FromMethod<&Counter::Start>(&counter);
        sax.OnEndElement =
            WexoUtils::Delegate<bool(WXmlSax::Text)>::FromMethod<&Counter::Text>(&counter);
        sax.OnCharacters =
            WexoUtils::Delegate<bool(WXmlSax::Text)>::FromMethod<&Counter::Text>(&counter);
        const bool parsed = sax.Parse(path.c_str());
        // With limit 3, a fourth event would mean that parsing went on after the refusal, and
        // success at three events would mean that the refusal was not reported.
        if (counter.events > limit || (parsed && counter.events >= limit)) std::abort();
    }
    return 0;
}

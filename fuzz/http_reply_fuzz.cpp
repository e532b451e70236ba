// Reply header blocks and bodies are outside input: whatever a server sends must come back as a
// response or a failure with a text, through the header parsing, body reading, text decoding and
// the JSON reply rules.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cloud/http/request.h"
#include "cloud/json/json_value.h"
#include "tests/recording_wininet.h"

namespace {

WexoWeb::Http::String FirstMember(const WexoUtils::Any& json) {
    if (!json.IsTypeCompatible<Json::Object>() || json.Get<Json::Object>().IsEmpty()) return {};
    return json.Get<Json::Object>().Members().front().first;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 20)) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t split = input.find("\r\n\r\n");
    WexoTest::RecordingWinINet api;
    api.status = static_cast<DWORD>(data[0]) * 4;
    if (data[1] & 1) api.failures.push_back({"InternetReadFile", ERROR_INTERNET_CONNECTION_RESET});
    const std::string head = input.substr(0, split == std::string::npos ? input.size() : split + 4);
    api.rawHeaders.assign(head.begin(), head.end());  // header bytes are ISO 8859-1
    api.body = split == std::string::npos ? std::string() : input.substr(split + 4);

    WexoWeb::Http::Request request(L"http://127.0.0.1/fuzz", nullptr);
    WexoWeb::Http::Response response = request.Send();
    response.GetMediaType();
    response.GetCharset();
    response.GetContentLength();
    WexoUtils::Any json;
    WexoWeb::Http::String text;
    const WexoWeb::Http::ErrorReader reader(
        nullptr, [](void*, const WexoUtils::Any& value) { return FirstMember(value); });
    WexoWeb::Http::ReadJsonResponse(response, json, &text, reader);
    response.GetBodyText();
    return 0;
}

// The REST half of a fake cloud-storage service on the loopback server, with a token endpoint of
// its own: an item tree answered as JSON records, listings, uploads, creation, renames, copies,
// moves, deletions and downloads; switches that spoil the next reply; every request recorded.
// REST requests must carry the current access token, else 401.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/http_server.h"

namespace WexoTest {

class FakeCloudService {
public:
    struct Item {
        std::string id{};
        std::string name{};
        std::string type{};  // "folder", "file", "album", ...
        std::string parentId{};
        uint64_t size = 0;
        std::string link{};
        std::string created = "2020-01-02T03:04:05+0000";
        std::string updated = "2021-06-07T08:09:10+0000";
        std::vector<std::pair<std::string, std::string>> images{};  // (type, source)
        std::string content{};
        uint64_t generatedSize = 0;  // content made of HttpTestServer::PatternByte
    };

    // Each applies to the next REST request only.
    struct Switches {
        int status = 0;  // an error reply {"error":{"code","message"}} with this status
        bool html = false;
        bool listingWithoutData = false;
        bool uploadNamesFolder = false;
        bool cut = false;    // announced body longer than sent
        bool reset = false;  // connection closed before the reply
        const char* raw =
            "";  // this JSON body instead of the answer (a literal: the switches are copied)
    };

    // A root folder "root" named "SkyDrive".
    FakeCloudService();
    explicit FakeCloudService(HttpTestServer::Options options);

    std::string RestBase() const { return server_.Url("/v5.0/"); }
    std::string TokenUrl() const { return server_.Url("/oauth20_token.srf"); }
    std::string AuthorizeUrl() const { return server_.Url("/oauth20_authorize.srf"); }

    void Add(Item item);
    bool Has(const std::string& id);
    Item Get(const std::string& id);
    void SetNext(Switches next);
    // The access token REST requests must bear; the token endpoint hands out this one.
    void SetToken(std::string token);

    std::vector<HttpTestServer::Request> Requests() { return server_.Requests(); }
    // REST requests whose method matches and whose raw target starts with the prefix.
    int Count(const std::string& method, const std::string& targetPrefix);

private:
    HttpTestServer::Reply Answer(const HttpTestServer::Request& request);
    HttpTestServer::Reply Rest(const std::string& method, std::vector<std::string> path,
                               const std::string& body);
    // The number of children of each folder.
    std::map<std::string, int> ChildCounts() const;
    std::string Record(const Item& item, const std::map<std::string, int>& counts);
    std::string NewId(const std::string& type);

    std::mutex lock_;
    std::map<std::string, Item> items_;
    std::vector<std::string> order_;
    Switches next_;
    std::string token_ = "access-1";
    int serial_ = 0;
    HttpTestServer server_;
};

}  // namespace WexoTest

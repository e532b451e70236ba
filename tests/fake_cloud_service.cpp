/*
 * Plays a small cloud drive on top of HttpTestServer. Answer takes a request through the token
 * address, the address and token checks and the one-shot switches before Rest reads or changes the
 * items; Json, Error and Record shape the replies. items_ holds the items by id and order_ their
 * ids in the order they were added, so an id that enters or leaves one must do so in the other.
 * lock_ guards both along with token_ and next_; NewId, ChildCounts and Rest do not take it and
 * count on Answer holding it.
 */
#include "tests/fake_cloud_service.h"

#include <algorithm>
#include <cstdlib>

namespace WexoTest {

namespace {

using Reply = HttpTestServer::Reply;

Reply Json(int status, std::string body) {
    Reply reply;
    reply.status = status;
    reply.reason = status == 200   ? "OK"
                   : status == 201 ? "Created"
                   : status == 404 ? "Not Found"
                                   : "Error";
    reply.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    reply.body = std::move(body);
    return reply;
}

Reply Error(int status, const std::string& code, const std::string& message) {
    return Json(status, R"({"error":{"code":")" + code + R"(","message":")" + message + R"("}})");
}

std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string Decode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two characters must follow the percent sign: a%20b becomes "a b", while a lone %4 at the
        // end stays as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The text of a string member of a flat JSON object body; enough for the requests we get.
std::string Member(const std::string& body, const std::string& name) {
    // The colon must follow the name directly; blanks after it do no harm, as the search goes on
    // to the next quote.
    const std::string key = Quote(name) + ":";
    const std::size_t at = body.find(key);
    if (at == std::string::npos) return {};
    const std::size_t start = body.find('"', at + key.size());
    const std::size_t end = body.find('"', start + 1);
    return start == std::string::npos || end == std::string::npos
               ? std::string()
               : body.substr(start + 1, end - start - 1);
}

std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    // Also runs for at == path.size(), so an empty path gives one empty part and Rest can read
    // path[0].
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        // Decoded after the split, so an escaped slash stays inside its part: root/files/a%2Fb has
        // three parts, the last a/b.
        parts.push_back(Decode(path.substr(at, end - at)));
        at = end + 1;
    }
    return parts;
}

}  // namespace

FakeCloudService::FakeCloudService()
    : FakeCloudService(HttpTestServer::Options{false, 256, true, 60}) {}

FakeCloudService::FakeCloudService(HttpTestServer::Options options)
    : server_([this](const HttpTestServer::Request& request) { return Answer(request); }, options) {
    // With no parent id the root is counted under no folder and its record has no parent_id.
    Add({"root", "SkyDrive", "folder", ""});
}

void FakeCloudService::Add(Item item) {
    std::lock_guard lock(lock_);
    // Adding a known id replaces the item but keeps its place in listings.
    if (!items_.count(item.id)) order_.push_back(item.id);
    items_[item.id] = std::move(item);
}

bool FakeCloudService::Has(const std::string& id) {
    std::lock_guard lock(lock_);
    return items_.count(id) > 0;
}

FakeCloudService::Item FakeCloudService::Get(const std::string& id) {
    std::lock_guard lock(lock_);
    // Throws std::out_of_range for an unknown id; the copy stays as it is when the item changes
    // later.
    return items_.at(id);
}

void FakeCloudService::SetNext(Switches next) {
    std::lock_guard lock(lock_);
    // Replaces switches not used yet; they act on one request, the next that passes the token
    // check.
    next_ = std::move(next);
}

void FakeCloudService::SetToken(std::string token) {
    std::lock_guard lock(lock_);
    // Requests with the former token get 401 until the client fetches the new one from the token
    // address.
    token_ = std::move(token);
}

int FakeCloudService::Count(const std::string& method, const std::string& targetPrefix) {
    int count = 0;
    for (const auto& request : server_.Requests()) {
        // A prefix match on the whole target: /v5.0/me also counts /v5.0/me/skydrive.
        if (request.method == method && request.target.rfind(targetPrefix, 0) == 0) ++count;
    }
    return count;
}

std::string FakeCloudService::NewId(const std::string& type) {
    return type + "." + std::to_string(++serial_);
}

std::map<std::string, int> FakeCloudService::ChildCounts() const {
    std::map<std::string, int> counts;
    for (const auto& entry : items_) {
        if (!entry.second.parentId.empty()) ++counts[entry.second.parentId];
    }
    return counts;
}

std::string FakeCloudService::Record(const Item& item, const std::map<std::string, int>& counts) {
    // Items without children are missing from counts, which means 0.
    const auto found = counts.find(item.id);
    const int count = found == counts.end() ? 0 : found->second;
    std::string images;
    for (const auto& [type, source] : item.images) {
        if (!images.empty()) images += ",";
        images += R"({"type":)" + Quote(type) + R"(,"source":)" + Quote(source) + "}";
    }
    std::string record =
        "{\"id\":" + Quote(item.id) + ",\"name\":" + Quote(item.name) +
        ",\"type\":" + Quote(item.type) + ",\"size\":" + std::to_string(item.size) +
        ",\"count\":" + std::to_string(count) + ",\"created_time\":" + Quote(item.created) +
        ",\"updated_time\":" + Quote(item.updated);
    if (!item.parentId.empty()) record += ",\"parent_id\":" + Quote(item.parentId);
    if (!item.link.empty()) record += ",\"link\":" + Quote(item.link);
    if (!images.empty()) record += ",\"images\":[" + images + "]";
    return record + "}";
}

Reply FakeCloudService::Answer(const HttpTestServer::Request& request) {
    std::lock_guard lock(lock_);
    const std::size_t question = request.target.find('?');
    const std::string path = request.target.substr(0, question);
    // Comes before the token check, since a client with an expired token has to get here, and
    // leaves next_ untouched.
    if (path == "/oauth20_token.srf") {
        return Json(200, R"({"access_token":)" + Quote(token_) +
                             R"(,"refresh_token":"refresh-1","expires_in":3600})");
    }
    if (path.rfind("/v5.0/", 0) != 0) return Error(404, "request_url_invalid", "No such address");
    const std::string* authorization = request.Find("Authorization");
    if (!authorization || *authorization != "Bearer " + token_) {
        return Error(401, "request_token_expired", "The access token has expired");
    }
    // Taken only after the token check, so a request turned away with 401 leaves the switches for
    // its retry. Of reset, status, html and raw the first one set decides, and Rest is not run.
    const Switches next = std::exchange(next_, Switches());
    if (next.reset) {
        Reply reply;
        reply.reset = true;
        return reply;
    }
    if (next.status) return Error(next.status, "fault", "Scripted failure");
    if (next.html) {
        Reply reply;
        reply.headers = {{"Content-Type", "text/html"}};
        reply.body = "<html><body>Service unavailable</body></html>";
        return reply;
    }
    if (*next.raw) return Json(200, next.raw);
    Reply reply = Rest(request.method, Split(path.substr(6)), request.body);
    // From here on the switches only alter the reply: Rest has already run, so an upload answered
    // wrongly is stored all the same.
    if (next.listingWithoutData && reply.body.rfind("{\"data\":", 0) == 0) reply.body = "{}";
    if (next.uploadNamesFolder && request.method == "PUT") {
        reply.body = R"({"id":"root","name":"SkyDrive"})";
    }
    if (next.cut) reply.cutAfter = static_cast<int64_t>(reply.body.size() / 2);
    return reply;
}

Reply FakeCloudService::Rest(const std::string& method, std::vector<std::string> path,
                             const std::string& body) {
    // me, me/skydrive[/known], me/skydrive/quota
    if (path.size() == 1 && path[0] == "me" && method == "GET") {
        return Json(
            200, R"({"id":"user-1","name":"Ada Example","emails":{"account":"ada@example.net"}})");
    }
    if (path.size() >= 2 && path[0] == "me" && path[1] == "skydrive") {
        if (path.size() == 3 && path[2] == "quota") {
            return Json(200, R"({"quota":5368709120,"available":1073741824})");
        }
        // me/skydrive/pictures stands for the item known.pictures, which has to have been added;
        // the path is then cut to that id and handled like any other item.
        const std::string known = path.size() == 3 ? "known." + path[2] : "root";
        path = {known};
        if (!items_.count(known)) return Error(404, "resource_not_found", "No such folder");
    }
    const std::string id = path[0];
    const auto where = items_.find(id);
    if (where == items_.end()) return Error(404, "resource_not_found", "No such item: " + id);
    Item& item = where->second;
    if (path.size() == 1) {
        if (method == "GET") return Json(200, Record(item, ChildCounts()));
        if (method == "DELETE") {
            items_.erase(where);
            // An id left in order_ would make the listing below throw from items_.at. id is a
            // copy, so it outlives the erased item.
            order_.erase(std::find(order_.begin(), order_.end(), id));
            Reply reply;
            reply.status = 204;
            reply.reason = "No Content";
            return reply;
        }
        if (method == "PUT") {
            item.name = Member(body, "name");
            return Json(200, Record(item, ChildCounts()));
        }
        if (method == "POST") {
            Item folder{NewId("folder"), Member(body, "name"), "folder", id};
            order_.push_back(folder.id);
            // Made before the move empties folder; a new folder has no children, so counts taken
            // without it are right.
            const std::string record = Record(folder, ChildCounts());
            items_[folder.id] = std::move(folder);
            return Json(201, record);
        }
        if (method == "COPY" || method == "MOVE") {
            const std::string destination = Member(body, "destination");
            if (!items_.count(destination))
                return Error(404, "resource_not_found", "No destination");
            Item moved = item;
            moved.parentId = destination;
            if (method == "MOVE") {
                // A move keeps the id and the place in order_; a copy gets a new id at the end of
                // it.
                item.parentId = destination;
                return Json(200, Record(item, ChildCounts()));
            }
            moved.id = NewId("file");
            order_.push_back(moved.id);
            const std::string record = Record(moved, ChildCounts());
            items_[moved.id] = std::move(moved);
            return Json(201, record);
        }
    }
    if (path.size() == 2 && path[1] == "files" && method == "GET") {
        std::string data;
        // Counted once for the whole listing rather than for each child.
        const std::map<std::string, int> counts = ChildCounts();
        for (const std::string& childId : order_) {
            const Item& child = items_.at(childId);
            if (child.parentId != id) continue;
            if (!data.empty()) data += ",";
            data += Record(child, counts);
        }
        return Json(200, "{\"data\":[" + data + "]}");
    }
    if (path.size() == 3 && path[1] == "files" && method == "PUT") {
        Item file{NewId("file"), path[2], "file", id};
        file.size = body.size();
        file.content = body;
        order_.push_back(file.id);
        const std::string reply =
            R"({"id":)" + Quote(file.id) + R"(,"name":)" + Quote(file.name) + "}";
        items_[file.id] = std::move(file);
        return Json(201, reply);
    }
    if (path.size() == 2 && path[1] == "content" && method == "GET") {
        Reply reply;
        reply.headers = {{"Content-Type", "application/octet-stream"}};
        reply.body = item.content;
        reply.generatedSize = item.generatedSize;
        return reply;
    }
    // Only reached for an existing item; an unknown id has been answered with 404 above.
    return Error(400, "request_method_invalid", "Unsupported request");
}

}  // namespace WexoTest

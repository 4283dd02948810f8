/*
 * Runs one session with an editor: a single loop reads one message at a time, which either changes
 * the open documents or asks a question. Changes just mark programs as stale; refresh() analyses
 * them again and publish() sends the diagnostics once no message waits or a request needs an
 * answer. Open documents are each analysed as a program of their own, so several programs may
 * cover one file, and ownerOf() chooses the one that speaks for it. Handlers throw on errors, and
 * handle() turns what they throw into error replies.
 */
#include "lsp/server.hpp"

#include <signal.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <set>

#include "lsp/analysis.hpp"
#include "lsp/channel.hpp"
#include "lsp/features.hpp"
#include "lsp/uri.hpp"

namespace zarvex::lsp {

namespace {

// JSON-RPC's and LSP's error codes.
enum : int {
    PARSE_ERROR = -32700,
    INVALID_REQUEST = -32600,
    METHOD_NOT_FOUND = -32601,
    INVALID_PARAMS = -32602,
    INTERNAL_ERROR = -32603,
    SERVER_NOT_INITIALIZED = -32002,
};

// A file shows at most this many diagnostics.
constexpr size_t DIAGNOSTICS_SHOWN = 1000;

// Thrown by a handler to answer with this code and message; handle() drops it for a notification,
// which gets no reply.
struct Failure {
    int code;
    std::string message;
};

struct Document {
    std::string uri;
    std::string text;
    int64_t version = 0;
    size_t order = 0;  // documents opened earlier come first
};

// A program's analysis with its diagnostics, by the absolute path of each file.
struct Program {
    // Null if the first analyse() of the program threw, so touched() and ownerOf() test it before
    // use.
    std::unique_ptr<Analysis> analysis;
    // Holds an entry for a file even when nothing was found in it, so the keys double as the list
    // of the program's files; ownerOf() relies on that.
    std::map<std::string, json> diagnostics;
};

class Server {
public:
    explicit Server(Channel& channel) : channel_(channel) {}
    int run();

private:
    using Handler = json (Server::*)(const json& params);
    Channel& channel_;
    bool initialized_ = false, shuttingDown_ = false, exit_ = false;
    ClientFeatures client_;
    std::map<std::string, Document> documents_;  // by key: the absolute path, or the URI of a document with no file
    size_t opened_ = 0;
    std::map<std::string, Program> programs_;    // by the key of the document that is the program
    std::set<std::string> stale_;                // programs to analyse again
    bool republish_ = false;
    std::set<std::string> analysed_;             // files of the programs analysed since the last publishing
    std::map<std::string, json> published_;      // by URI

    void send(const json& message) {
        // Bytes that are not valid UTF-8 are replaced, since dump() would otherwise throw. A
        // failed write means the editor can no longer be answered, so the loop is told to end.
        if (!channel_.send(message.dump(-1, ' ', false, json::error_handler_t::replace))) exit_ = true;
    }
    void reply(const json& id, json result) { send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}); }
    void fail(const json& id, int code, const std::string& message) {
        send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
    }
    void handle(const json& message);
    void notification(const std::string& method, const json& params);
    Handler requestHandler(const std::string& method) const;

    // Documents and their programs.
    std::string keyOf(const std::string& uri) const {
        std::string path = pathOfUri(uri);
        return path.empty() ? uri : absolutePath(path);
    }
    const Document& document(const json& params) const;
    void touched(const std::string& key);
    void refresh();
    void publish();
    // The pointer leads into documents_, so it holds only until that document changes or closes;
    // null means the document is not open.
    const std::string* openText(const std::string& key) const {
        auto d = documents_.find(key);
        return d == documents_.end() ? nullptr : &d->second.text;
    }
    // An open document keeps the URI the editor gave it, so that answers match the editor's
    // spelling. A key that does not start with a slash is taken to be a URI already.
    std::string uriOfKey(const std::string& key) const {
        auto d = documents_.find(key);
        if (d != documents_.end()) return d->second.uri;
        return key.empty() || key[0] != '/' ? key : uriOfPath(key);
    }
    // The program whose analysis answers for a file: the first open
    // document that includes it, or the file itself.
    const Program* ownerOf(const std::string& key) const;
    Where where(const json& params);

    // Requests.
    json initialize(const json& params);
    json shutdown(const json&) {
        shuttingDown_ = true;
        return nullptr;
    }
    json onHover(const json& params);
    json onCompletion(const json& params);
    json onDefinition(const json& params);
    json onReferences(const json& params);
    json onSymbols(const json& params);
    json onInlayHints(const json& params);
};

// The server whose URIs the answers use (there is one a process).
Server* current = nullptr;

Position positionOf(const json& params) {
    const json& p = params.at("position");
    return {p.at("line").get<int64_t>(), p.at("character").get<int64_t>()};
}

}  // namespace

namespace {

const Document& Server::document(const json& params) const {
    std::string uri = params.at("textDocument").at("uri").get<std::string>();
    auto d = documents_.find(keyOf(uri));
    if (d == documents_.end()) throw Failure{INVALID_PARAMS, "the document is not open: " + uri};
    return d->second;
}

// A document changed, opened or closed: its program and every program
// that includes it are analysed again.
void Server::touched(const std::string& key) {
    if (documents_.count(key)) stale_.insert(key);
    // A program without an analysis has no list of files to search, so it counts as affected.
    for (const auto& [root, program] : programs_)
        if (!program.analysis || !program.analysis->filesAt(key).empty()) stale_.insert(root);
    // Needed even if nothing became stale: closing a document removes its program, whose
    // diagnostics must then be withdrawn.
    republish_ = true;
}

void Server::refresh() {
    if (stale_.empty()) return;
    std::set<std::string> stale;
    stale.swap(stale_);
    OpenText open = [this](const std::string& key) { return openText(key); };
    for (const std::string& key : stale) {
        // A document may be closed between being marked and this run; its program is then dropped
        // instead of analysed.
        if (!documents_.count(key)) {
            programs_.erase(key);
            continue;
        }
        Program& program = programs_[key];
        // It is handed openText() so that unsaved edits can count. If it throws, the former
        // analysis and diagnostics stay as they were.
        program.analysis = analyse(key, open);
        program.diagnostics.clear();
        const Analysis& a = *program.analysis;
        for (size_t f = 0; f < a.files.size(); ++f) {
            json found = diagnostics(a, int32_t(f), client_.encoding, DIAGNOSTICS_SHOWN);
            analysed_.insert(a.files[f].absolute);
            json& into = program.diagnostics[a.files[f].absolute];
            if (into.is_null()) {
                into = std::move(found);
                continue;
            }
            // A file included more than once: its findings once each.
            std::set<json> seen(into.begin(), into.end());
            // With [A, B] from the first inclusion and [A, C] from the second, A is already in
            // seen and just C is added, giving [A, B, C].
            for (json& d : found)
                if (seen.insert(d).second) into.push_back(std::move(d));
        }
    }
    republish_ = true;
}

// A file's own program is the last choice, returned just when no other open document's program
// covers the file. If b is opened first and then a, which includes b, the loop notes b's program
// in own, goes on to a and returns a's. Null means that no analysis covers the file.
const Program* Server::ownerOf(const std::string& key) const {
    std::vector<std::pair<size_t, std::string>> order;
    for (const auto& [k, d] : documents_) order.emplace_back(d.order, k);
    std::sort(order.begin(), order.end());
    const Program* own = nullptr;
    for (const auto& [n, root] : order) {
        auto p = programs_.find(root);
        if (p == programs_.end() || !p->second.analysis) continue;
        if (root == key) {
            own = &p->second;
            continue;
        }
        if (p->second.diagnostics.count(key)) return &p->second;
    }
    return own;
}

void Server::publish() {
    if (!republish_) return;
    republish_ = false;
    std::map<std::string, json> now;
    for (const auto& [root, program] : programs_) {
        for (const auto& [file, found] : program.diagnostics) {
            // A file covered by several programs is published from its owner alone; otherwise they
            // would overwrite each other's findings under one URI.
            if (ownerOf(file) != &program) continue;
            now[uriOfKey(file)] = found;
        }
    }
    // The editor keeps diagnostics until new ones come for the URI, so a URI that has dropped out
    // is sent an empty list. This also clears the old URI when opening or closing a file changes
    // the spelling uriOfKey() gives.
    for (const auto& [uri, found] : published_)
        if (!now.count(uri))
            send({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"},
                  {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
    std::set<std::string> analysed;
    analysed.swap(analysed_);
    for (const auto& [uri, found] : now) {
        auto before = published_.find(uri);
        // Skipped when the editor has the same list and the file was not analysed again. After a
        // new analysis the list is sent even if equal, so that it carries the present version of
        // an open document.
        if (before != published_.end() && before->second == found && !analysed.count(keyOf(uri))) continue;
        json params = {{"uri", uri}, {"diagnostics", found}};
        auto d = documents_.find(keyOf(uri));
        if (d != documents_.end()) params["version"] = d->second.version;
        send({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", params}});
    }
    published_ = std::move(now);
}

// The common start of the document requests. A document that is not open fails before any
// analysis; refresh() must then come before ownerOf(), which sees just what has been analysed. The
// result refers into documents_ and programs_, so it serves the present request and must not be
// kept.
Where Server::where(const json& params) {
    const Document* doc = &document(params);
    refresh();
    publish();
    std::string key = keyOf(doc->uri);
    const Program* program = ownerOf(key);
    if (!program) throw Failure{INTERNAL_ERROR, "the document has not been read"};
    // Where holds a plain function pointer, which a lambda with a capture cannot become, so the
    // server is reached through current.
    auto uri = [](const Analysis& a, int32_t f) { return current->uriOfKey(a.files[size_t(f)].absolute); };
    return Where{*program->analysis, program->analysis->filesAt(key), doc->uri, client_, uri};
}

json Server::initialize(const json& params) {
    if (initialized_) throw Failure{INVALID_REQUEST, "initialize was sent twice"};
    initialized_ = true;
    const json caps = params.value("capabilities", json::object());
    auto offers = [](const json& list, const char* name) {
        if (!list.is_array()) return false;
        for (const json& e : list)
            if (e.is_string() && e.get<std::string>() == name) return true;
        return false;
    };
    json general = caps.value("general", json::object());
    // UTF-8 may be offered in either of two places: the protocol's positionEncodings or the
    // offsetEncoding extension. Without an offer the protocol's default, UTF-16, is used.
    bool utf8 = offers(general.value("positionEncodings", json::array()), "utf-8") ||
                offers(caps.value("offsetEncoding", json::array()), "utf-8");
    client_.encoding = utf8 ? Encoding::Utf8 : Encoding::Utf16;
    json text = caps.value("textDocument", json::object());
    if (text.is_object()) {
        json item = text.value("completion", json::object()).value("completionItem", json::object());
        client_.snippets = item.is_object() && item.value("snippetSupport", false);
        json symbols = text.value("documentSymbol", json::object());
        client_.hierarchicalSymbols = symbols.is_object() && symbols.value("hierarchicalDocumentSymbolSupport", false);
        json hoverFormats = text.value("hover", json::object()).value("contentFormat", json::array());
        // No list or an empty one leaves Markdown on; a list with "plaintext" alone turns it off.
        client_.markdown = !hoverFormats.is_array() || hoverFormats.empty() || offers(hoverFormats, "markdown");
    }
    // Relative includes are taken from the folder of the workspace, as a
    // run started there takes them.
    std::string root;
    if (params.contains("workspaceFolders") && params["workspaceFolders"].is_array() &&
        !params["workspaceFolders"].empty() && params["workspaceFolders"][0].is_object())
        root = pathOfUri(params["workspaceFolders"][0].value("uri", ""));
    if (root.empty() && params.contains("rootUri") && params["rootUri"].is_string())
        root = pathOfUri(params["rootUri"].get<std::string>());
    if (root.empty() && params.contains("rootPath") && params["rootPath"].is_string())
        root = params["rootPath"].get<std::string>();
    // Changes the directory of the whole process. No document is open yet, so no document key
    // depends on the former one; if the change fails, the server goes on where it was.
    if (!root.empty() && ::chdir(root.c_str()) != 0) root.clear();

    // A provider offered here needs its handler in requestHandler(). The value 2 for change asks
    // for edits as ranges, which didChange applies in the encoding named by positionEncoding.
    json capabilities = {
        {"positionEncoding", utf8 ? "utf-8" : "utf-16"},
        {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
        {"hoverProvider", true},
        {"completionProvider", {{"resolveProvider", false}}},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"documentSymbolProvider", true},
        {"inlayHintProvider", true},
    };
    json result = {{"capabilities", capabilities}, {"serverInfo", {{"name", "zarvex"}, {"version", "1.3"}}}};
    if (caps.contains("offsetEncoding")) result["offsetEncoding"] = utf8 ? "utf-8" : "utf-16";
    return result;
}

json Server::onHover(const json& params) {
    Where w = where(params);
    return hover(w, positionOf(params));
}

json Server::onCompletion(const json& params) {
    Where w = where(params);
    return completion(w, positionOf(params));
}

json Server::onDefinition(const json& params) {
    Where w = where(params);
    return definition(w, positionOf(params));
}

json Server::onReferences(const json& params) {
    Where w = where(params);
    bool declarations = params.value("context", json::object()).value("includeDeclaration", true);
    return references(w, positionOf(params), declarations);
}

json Server::onSymbols(const json& params) {
    Where w = where(params);
    return documentSymbols(w);
}

json Server::onInlayHints(const json& params) {
    Where w = where(params);
    const json& r = params.at("range");
    return inlayHints(w, {r.at("start").at("line").get<int64_t>(), r.at("start").at("character").get<int64_t>()},
                      {r.at("end").at("line").get<int64_t>(), r.at("end").at("character").get<int64_t>()});
}

Server::Handler Server::requestHandler(const std::string& method) const {
    static const std::map<std::string, Handler> handlers = {
        {"initialize", &Server::initialize},
        {"shutdown", &Server::shutdown},
        {"textDocument/hover", &Server::onHover},
        {"textDocument/completion", &Server::onCompletion},
        {"textDocument/definition", &Server::onDefinition},
        {"textDocument/references", &Server::onReferences},
        {"textDocument/documentSymbol", &Server::onSymbols},
        {"textDocument/inlayHint", &Server::onInlayHints},
    };
    auto h = handlers.find(method);
    return h == handlers.end() ? nullptr : h->second;
}

void Server::notification(const std::string& method, const json& params) {
    // Taken even before initialize, so that the editor can end a server it has not set up.
    if (method == "exit") {
        exit_ = true;
        return;
    }
    if (!initialized_) return;
    if (method == "textDocument/didOpen") {
        const json& d = params.at("textDocument");
        std::string uri = d.at("uri").get<std::string>();
        Document& doc = documents_[keyOf(uri)];
        doc = Document{uri, d.at("text").get<std::string>(), d.value("version", int64_t(0)), opened_++};
        touched(keyOf(uri));
    } else if (method == "textDocument/didChange") {
        std::string uri = params.at("textDocument").at("uri").get<std::string>();
        auto d = documents_.find(keyOf(uri));
        if (d == documents_.end()) return;
        Document& doc = d->second;
        // Changes apply in turn, and a range refers to the text left by the changes before it, so
        // Lines is built anew for each range. With the lines ab and cd, the range 1:0 to 1:1 is
        // bytes 3 to 4, and the new text X turns cd into Xd.
        for (const json& change : params.at("contentChanges")) {
            if (!change.contains("range")) {
                doc.text = change.at("text").get<std::string>();
                continue;
            }
            const json& r = change.at("range");
            Lines lines(doc.text);
            size_t from = lines.offset({r.at("start").at("line").get<int64_t>(), r.at("start").at("character").get<int64_t>()},
                                       client_.encoding);
            size_t to = lines.offset({r.at("end").at("line").get<int64_t>(), r.at("end").at("character").get<int64_t>()},
                                     client_.encoding);
            // With a reversed range, to - from would wrap round to a huge size.
            if (to < from) std::swap(from, to);
            doc.text.replace(from, to - from, change.at("text").get<std::string>());
        }
        doc.version = params.at("textDocument").value("version", doc.version);
        touched(d->first);
    } else if (method == "textDocument/didClose") {
        std::string key = keyOf(params.at("textDocument").at("uri").get<std::string>());
        // Erased before touched(), which would otherwise mark the closed document itself for
        // analysis.
        documents_.erase(key);
        programs_.erase(key);
        touched(key);
    } else if (method == "textDocument/didSave" || method == "workspace/didChangeWatchedFiles") {
        // Which files changed is not looked at: a program may include files that are not open, so
        // each known program is marked.
        for (const auto& [key, program] : programs_) stale_.insert(key);
    }
    // Other notifications ($/cancelRequest, $/setTrace, initialized...) need nothing.
}

void Server::handle(const json& message) {
    if (!message.is_object()) {
        fail(nullptr, INVALID_REQUEST, message.is_array() ? "batches of messages are not taken" : "a message is a JSON object");
        return;
    }
    json id = message.contains("id") ? message["id"] : json();
    bool request = message.contains("id");
    // A message without an id is a notification, but one whose id is null still counts as a
    // request and is refused here.
    if (request && !id.is_number_integer() && !id.is_string()) {
        fail(nullptr, INVALID_REQUEST, "the id of a request is a number or a string");
        return;
    }
    if (!message.contains("method") || !message["method"].is_string()) {
        if (request && (message.contains("result") || message.contains("error"))) return;  // a reply: none are asked for
        fail(request ? id : json(), INVALID_REQUEST, "a message without a method");
        return;
    }
    std::string method = message["method"].get<std::string>();
    json params = message.contains("params") ? message["params"] : json::object();
    try {
        if (!request) {
            notification(method, params);
            return;
        }
        Handler h = requestHandler(method);
        // This test comes first, so an unknown method is reported as such even before initialize
        // or after shutdown.
        if (!h) return fail(id, METHOD_NOT_FOUND, "unknown method '" + method + "'");
        if (!initialized_ && method != "initialize")
            return fail(id, SERVER_NOT_INITIALIZED, "the server is not initialized: initialize comes first");
        if (shuttingDown_ && method != "shutdown")
            return fail(id, INVALID_REQUEST, "the server is shutting down: only exit may follow");
        reply(id, (this->*h)(params));
    } catch (const Failure& f) {
        if (request) fail(id, f.code, f.message);
    } catch (const json::exception& e) {
        // at() and get() throw this when a member is missing or of the wrong type. The clause must
        // stand before the one for std::exception, its base class, which would catch it as an
        // internal error.
        if (request) fail(id, INVALID_PARAMS, std::string("the parameters do not fit '") + method + "': " + e.what());
    } catch (const std::exception& e) {
        if (request) fail(id, INTERNAL_ERROR, e.what());
    }
}

int Server::run() {
    std::string body, why;
    while (!exit_) {
        // While messages wait, the analysis is put off, so ten queued edits cost one round and not
        // ten. A request among them still forces it through where().
        if (!channel_.pending()) {
            // Nothing waits: bring the diagnostics up to date.
            try {
                refresh();
                publish();
            } catch (const std::exception&) {
                // No request waits for an answer here, so the failure goes unreported and the loop
                // carries on reading.
                stale_.clear();
            }
        }
        Channel::Read r = channel_.next(body, why);
        if (r == Channel::Read::End) break;
        if (r == Channel::Read::Broken) {
            // The id of a broken message is not known, so the error goes out with a null id and
            // reading goes on.
            fail(nullptr, PARSE_ERROR, why);
            continue;
        }
        json message = json::parse(body, nullptr, false);
        if (message.is_discarded()) {
            fail(nullptr, PARSE_ERROR, "the message is no JSON");
            continue;
        }
        handle(message);
    }
    return shuttingDown_ ? 0 : 1;
}

}  // namespace

// SIGPIPE is ignored so that a write to an editor that has gone fails with an error instead of
// killing the process; send() can then end the loop.
int serve() {
    ::signal(SIGPIPE, SIG_IGN);
    Channel channel(0, 1);
    Server server(channel);
    // Must be set before run(), as the function that where() hands out goes through it.
    current = &server;
    return server.run();
}

}  // namespace zarvex::lsp

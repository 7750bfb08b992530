/*
 * Turns a StoreData record into JSON text and back. Writing walks the record with a json::Writer:
 * settings records go field by field through the settings_fields tables, while workspaces, panes
 * and rectangles are written by hand. Reading parses the text, then read_store hands each member
 * to its reader. Every record goes through read_record, which accepts an object or a positional
 * array and returns one slot per known key; the typed readers then check kinds and leave defaults
 * in place for absent members. The first error found stops reading and is returned with the
 * position of the offending value.
 */
#include "model/store.h"

#include <array>
#include <cmath>
#include <functional>
#include <span>

#include "model/json.h"
#include "model/settings_fields.h"

namespace korvix {

// Lets the writer leave out rectangles whose numbers JSON cannot hold; a NaN or infinite
// coordinate or size fails it.
bool WindowBounds::finite() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height);
}

namespace {

using json::Value;
using Kind = Value::Kind;

// ---------------------------------------------------------------- writing

void write_bounds(json::Writer& w, const WindowBounds& b) {
    // All five members are written, maximized included, so the four members read_bounds requires
    // are always present when the text is read back.
    w.begin_object();
    w.key("x"), w.number(b.x);
    w.key("y"), w.number(b.y);
    w.key("width"), w.number(b.width);
    w.key("height"), w.number(b.height);
    w.key("maximized"), w.boolean(b.maximized);
    w.end_object();
}

// Entries come out in the map's key order.
void write_bounds_map(json::Writer& w, const std::map<std::string, WindowBounds>& m) {
    w.begin_object();
    for (const auto& [key, b] : m) {
        // A null inside a rectangle would make the whole file unreadable; leave such an entry out.
        if (!b.finite()) continue;
        w.key(key);
        write_bounds(w, b);
    }
    w.end_object();
}

void write_string_map(json::Writer& w, const std::map<std::string, std::string>& m) {
    w.begin_object();
    for (const auto& [key, value] : m) {
        w.key(key);
        w.string(value);
    }
    w.end_object();
}

// A pane with no colour is written as null, which read_pane_color reads back as no colour.
void write_pane(json::Writer& w, const Pane& p) {
    w.begin_object();
    w.key("id"), w.string(p.id);
    w.key("name"), w.string(p.name);
    w.key("note"), w.string(p.note);
    w.key("color");
    if (p.color)
        w.string(pane_color_name(*p.color));
    else
        w.null();
    w.end_object();
}

// Members are written in the order of kWorkspaceKeys, so this object and the positional array form
// fill the same slots.
void write_workspace(json::Writer& w, const Workspace& ws) {
    w.begin_object();
    w.key("id"), w.string(ws.id);
    w.key("name"), w.string(ws.name);
    w.key("windowId"), w.string(ws.windowId);
    w.key("parked"), w.boolean(ws.parked);
    w.key("folder"), w.string(ws.folder);
    w.key("layout"), w.string(layout_mode_name(ws.layout));
    w.key("split");
    if (ws.split)
        w.number(*ws.split);  // a non-finite value comes out as null
    else
        w.null();
    w.key("panes");
    w.begin_array();
    for (const auto& p : ws.panes) write_pane(w, p);
    w.end_array();
    w.key("activePaneId");
    if (ws.activePaneId)
        w.string(*ws.activePaneId);
    else
        w.null();
    w.end_object();
}

// Settings records field by field from their tables.
void write_setting(json::Writer& w, bool v) { w.boolean(v); }
void write_setting(json::Writer& w, double v) { w.number(v); }
void write_setting(json::Writer& w, uint32_t v) { w.uinteger(v); }
void write_setting(json::Writer& w, const std::string& v) { w.string(v); }

// Stores an enumerator as the name at its own index in Names<E>; for example ThemeMode::Dark,
// value 2, is written as "dark".
template <settings_fields::ValueSet E>
void write_setting(json::Writer& w, E v) {
    w.string(settings_fields::Names<E>::names.at(static_cast<size_t>(v)));
}

// Nested records, such as ResourceSettings' showInSidebar, recurse through this same overload, so
// each table becomes one JSON object with its keys in table order.
template <settings_fields::SettingsRecord Rec>
void write_setting(json::Writer& w, const Rec& rec) {
    w.begin_object();
    settings_fields::for_each_field<Rec>([&](const auto& f) {
        w.key(f.key);
        write_setting(w, rec.*(f.member));
    });
    w.end_object();
}

// ---------------------------------------------------------------- reading

Error at(const Value& v, const std::string& msg) { return Error(msg + " " + json::where(v.begin)); }

// Builds the type-mismatch error, naming the kind found and the one wanted, positioned at the
// value.
Error wrong_kind(const Value& v, const char* expected) {
    return at(v, std::string("invalid type: ") + v.kind_name() + ", expected " + expected);
}

// A record as an object (members in any order, unknown keys skipped, a member key twice is an
// error) or as an array of member values in order. The first `required` members must be present.
// The result holds each member's value, or nullptr when it is absent.
using Members = std::vector<const Value*>;

// Each JSON key is matched against every expected key, and a match fills that slot. Example with
// kBoundsKeys and required 4: {"y":1,"x":2,"width":3,"height":4} fills slots 0 to 3 and leaves the
// maximized slot null; [2,1,3] fails with "at least 4 elements"; any other kind, null included, is
// a wrong-kind error.
Result<Members> read_record(const Value& v, std::span<const std::string_view> keys, size_t required,
                            const char* record) {
    Members out(keys.size(), nullptr);
    if (v.kind == Kind::Object) {
        for (const auto& [key, member] : v.members) {
            for (size_t k = 0; k < keys.size(); ++k) {
                if (keys[k] != key) continue;
                if (out[k]) return at(member, "duplicate field `" + key + "` in " + record);
                out[k] = &member;
                break;
            }
        }
        // Required slots are checked only after every member has been seen, so the error names the
        // first missing key in key order and points at the end of the object.
        for (size_t k = 0; k < required; ++k)
            if (!out[k])
                return Error("missing field `" + std::string(keys[k]) + "` in " + record + " " + json::where(v.end));
        return out;
    }
    if (v.kind == Kind::Array) {
        // An array fills slots by position and cannot name keys, so an item beyond the last key
        // has no slot.
        if (v.items.size() > keys.size())
            return at(v, "invalid length " + std::to_string(v.items.size()) + ", expected " + record +
                             " with at most " + std::to_string(keys.size()) + " elements");
        if (v.items.size() < required)
            return at(v, "invalid length " + std::to_string(v.items.size()) + ", expected " + record +
                             " with at least " + std::to_string(required) + " elements");
        for (size_t k = 0; k < v.items.size(); ++k) out[k] = &v.items[k];
        return out;
    }
    return wrong_kind(v, record);
}

// Member readers: each leaves the default in place when the member is absent.
std::optional<Error> read_bool(const Value* v, bool& out) {
    if (!v) return std::nullopt;
    if (v->kind != Kind::Bool) return wrong_kind(*v, "a boolean");
    out = v->boolean;
    return std::nullopt;
}

std::optional<Error> read_string(const Value* v, std::string& out) {
    if (!v) return std::nullopt;
    if (v->kind != Kind::String) return wrong_kind(*v, "a string");
    out = v->string;
    return std::nullopt;
}

std::optional<Error> read_double(const Value* v, double& out) {
    if (!v) return std::nullopt;
    if (v->kind != Kind::Number) return wrong_kind(*v, "a number");
    out = v->number;
    return std::nullopt;
}

std::optional<Error> read_u32(const Value* v, uint32_t& out) {
    if (!v) return std::nullopt;
    if (v->kind != Kind::Number) return wrong_kind(*v, "an unsigned 32-bit integer");
    // A number not marked as an integer, one without a 64-bit unsigned value, or one above
    // 4294967295 is an invalid-value error rather than being cut down to fit.
    if (!v->integer || !v->fits_u64 || v->uinteger > 0xFFFFFFFFull)
        return at(*v, "invalid value: expected an unsigned 32-bit integer");
    out = static_cast<uint32_t>(v->uinteger);
    return std::nullopt;
}

// A value-set member: its exact name, or an object whose only member is that name with null.
template <class E>
std::optional<Error> read_value_set(const Value* v, E& out, std::optional<E> (*from_name)(std::string_view),
                                    const char* set) {
    if (!v) return std::nullopt;
    const std::string* name = nullptr;
    // The object form {"dark": null} names the same variant as "dark". An object with more members
    // or a non-null value is a wrong-kind error, while a name missing from the set is an
    // unknown-variant error.
    if (v->kind == Kind::String) {
        name = &v->string;
    } else if (v->kind == Kind::Object && v->members.size() == 1 && v->members[0].second.kind == Kind::Null) {
        name = &v->members[0].first;
    } else {
        return wrong_kind(*v, set);
    }
    const auto e = from_name(*name);
    if (!e) return at(*v, "unknown variant `" + *name + "`, expected " + set);
    out = *e;
    return std::nullopt;
}

template <class T>
std::optional<Error> take(Result<T>&& r, T& out) {
    // Moves the value into out only on success; on failure out keeps what it had.
    if (!r) return r.error();
    out = std::move(r).value();
    return std::nullopt;
}

// The text of a value set's names in messages: "one of `bar`, `block`, `underline`".
template <class E>
std::string one_of() {
    std::string out = "one of ";
    const auto& names = settings_fields::Names<E>::names;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out += '`';
        out += names[i];
        out += '`';
    }
    return out;
}

template <class E>
std::optional<E> value_from_name(std::string_view name) {
    // The index found becomes the enumerator, so Names<E> must list names in enumerator order; for
    // example "light" is index 1, ThemeMode::Light.
    const auto& names = settings_fields::Names<E>::names;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

std::optional<Error> read_setting(const Value* v, bool& out) { return read_bool(v, out); }
std::optional<Error> read_setting(const Value* v, double& out) { return read_double(v, out); }
std::optional<Error> read_setting(const Value* v, uint32_t& out) { return read_u32(v, out); }
std::optional<Error> read_setting(const Value* v, std::string& out) { return read_string(v, out); }

template <settings_fields::ValueSet E>
std::optional<Error> read_setting(const Value* v, E& out) {
    // Built once per value set and kept, so the c_str pointer handed on stays valid.
    static const std::string set = one_of<E>();
    return read_value_set(v, out, value_from_name<E>, set.c_str());
}

// A settings record: null is never accepted, a missing one keeps its defaults, members absent from
// it keep theirs.
template <settings_fields::SettingsRecord Rec>
std::optional<Error> read_setting(const Value* v, Rec& out) {
    // An absent record keeps every default. A present value goes to read_record with no required
    // members, so null or any kind other than object or array is an error.
    if (!v) return std::nullopt;
    static constexpr auto keys = settings_fields::keys<Rec>();
    auto members = read_record(*v, keys, 0, settings_fields::Record<Rec>::name.data());
    if (!members) return members.error();
    // keys() and for_each_field walk the same tuple, so the counter i lines up each slot with its
    // field. After the first error the remaining fields are skipped and that error is returned.
    size_t i = 0;
    std::optional<Error> err;
    settings_fields::for_each_field<Rec>([&](const auto& f) {
        const Value* member = (*members)[i++];
        if (!err) err = read_setting(member, out.*(f.member));
    });
    return err;
}

// Starts from the defaults in Settings, so anything the document leaves out keeps its default; no
// limits are applied here.
Result<Settings> read_settings(const Value& v) {
    Settings s;
    if (auto err = read_setting(&v, s)) return *err;
    return s;
}

// Key orders of the hand-read records: a key's position is the slot index its reader uses and the
// place it must take in the array form.
constexpr std::array<std::string_view, 5> kBoundsKeys{"x", "y", "width", "height", "maximized"};
constexpr std::array<std::string_view, 4> kPaneKeys{"id", "name", "note", "color"};
constexpr std::array<std::string_view, 9> kWorkspaceKeys{"id",     "name",  "windowId", "parked",      "folder",
                                                         "layout", "split", "panes",    "activePaneId"};
constexpr std::array<std::string_view, 2> kPersistedKeys{"workspaces", "activeByWindow"};
constexpr std::array<std::string_view, 5> kStoreKeys{"settings", "workspaces", "widgetBounds", "paneCwds",
                                                     "windowBounds"};

// x, y, width and height are required; maximized may be left out and then stays false.
Result<WindowBounds> read_bounds(const Value& v) {
    WindowBounds b;
    auto members = read_record(v, kBoundsKeys, 4, "struct WindowBounds");
    if (!members) return members.error();
    const Members& m = *members;
    std::optional<Error> err;
    if ((err = read_double(m[0], b.x)) || (err = read_double(m[1], b.y)) || (err = read_double(m[2], b.width)) ||
        (err = read_double(m[3], b.height)) || (err = read_bool(m[4], b.maximized)))
        return *err;
    return b;
}

// Maps take any key; a key given twice keeps its later value.
template <class T, class ReadValue>
std::optional<Error> read_map(const Value* v, std::map<std::string, T>& out, ReadValue read_value) {
    // A present map must be an object, so null is a wrong-kind error. Each value starts
    // value-initialised, and the first value that fails ends the read.
    if (!v) return std::nullopt;
    if (v->kind != Kind::Object) return wrong_kind(*v, "a map");
    for (const auto& [key, member] : v->members) {
        T value{};
        if (auto err = read_value(member, value)) return err;
        out[key] = std::move(value);
    }
    return std::nullopt;
}

// Adapters that give read_map's value readers one signature taking a reference.
std::optional<Error> read_bounds_into(const Value& v, WindowBounds& out) { return take(read_bounds(v), out); }
std::optional<Error> read_string_into(const Value& v, std::string& out) { return read_string(&v, out); }

// A colour that is not one of the names reads as none; only other kinds of value are errors.
std::optional<Error> read_pane_color(const Value* v, std::optional<PaneColor>& out) {
    // out is cleared first, so absent, null and unknown names all end as no colour.
    out.reset();
    if (!v || v->kind == Kind::Null) return std::nullopt;
    if (v->kind != Kind::String) return wrong_kind(*v, "a colour name or null");
    out = pane_color_from_name(v->string);
    return std::nullopt;
}

// Every name is accepted, because layout_mode_from_name maps unknown text to auto; only a value of
// another kind is an error.
std::optional<Error> read_layout(const Value* v, LayoutMode& out) {
    if (!v) return std::nullopt;
    if (v->kind == Kind::String) {
        out = layout_mode_from_name(v->string);
        return std::nullopt;
    }
    if (v->kind == Kind::Object && v->members.size() == 1 && v->members[0].second.kind == Kind::Null) {
        out = layout_mode_from_name(v->members[0].first);
        return std::nullopt;
    }
    return wrong_kind(*v, "a layout name");
}

Result<Pane> read_pane(const Value& v) {
    Pane p;
    // Only id is required; name, note and colour may be left out.
    auto members = read_record(v, kPaneKeys, 1, "struct Pane");
    if (!members) return members.error();
    const Members& m = *members;
    std::optional<Error> err;
    if ((err = read_string(m[0], p.id)) || (err = read_string(m[1], p.name)) || (err = read_string(m[2], p.note)) ||
        (err = read_pane_color(m[3], p.color)))
        return *err;
    return p;
}

Result<Workspace> read_workspace(const Value& v) {
    Workspace w;
    // id and name are required; the rest keep their defaults when absent.
    auto members = read_record(v, kWorkspaceKeys, 2, "struct Workspace");
    if (!members) return members.error();
    const Members& m = *members;
    std::optional<Error> err;
    if ((err = read_string(m[0], w.id)) || (err = read_string(m[1], w.name)) || (err = read_string(m[2], w.windowId)) ||
        (err = read_bool(m[3], w.parked)) || (err = read_string(m[4], w.folder)) || (err = read_layout(m[5], w.layout)))
        return *err;
    // Null or absent split stays empty, and a number that is not finite is dropped too, matching
    // the writer, which writes such a split as null.
    if (m[6] && m[6]->kind != Kind::Null) {
        double split = 0;
        if ((err = read_double(m[6], split))) return *err;
        if (std::isfinite(split)) w.split = split;
    }
    // The first pane that fails makes the whole workspace fail.
    if (m[7]) {
        if (m[7]->kind != Kind::Array) return wrong_kind(*m[7], "a list of panes");
        for (const auto& item : m[7]->items) {
            auto pane = read_pane(item);
            if (!pane) return pane.error();
            w.panes.push_back(std::move(pane).value());
        }
    }
    // Null or absent leaves no active pane; a present value must be a string.
    if (m[8] && m[8]->kind != Kind::Null) {
        std::string id;
        if ((err = read_string(m[8], id))) return *err;
        w.activePaneId = std::move(id);
    }
    return w;
}

// Both members are optional; when absent, the workspace list and the window map stay empty.
Result<PersistedWorkspaces> read_persisted(const Value& v) {
    PersistedWorkspaces p;
    auto members = read_record(v, kPersistedKeys, 0, "struct PersistedWorkspaces");
    if (!members) return members.error();
    const Members& m = *members;
    if (m[0]) {
        if (m[0]->kind != Kind::Array) return wrong_kind(*m[0], "a list of workspaces");
        for (const auto& item : m[0]->items) {
            auto ws = read_workspace(item);
            if (!ws) return ws.error();
            p.workspaces.push_back(std::move(ws).value());
        }
    }
    if (auto err = read_map(m[1], p.activeByWindow, read_string_into)) return *err;
    return p;
}

// Every member may be absent and then keeps its default.
Result<StoreData> read_store(const Value& v) {
    StoreData d;
    auto members = read_record(v, kStoreKeys, 0, "struct StoreData");
    if (!members) return members.error();
    const Members& m = *members;
    // A present settings value goes to read_settings, so null here is an error, unlike the
    // workspaces member below.
    if (m[0]) {
        auto settings = read_settings(*m[0]);
        if (!settings) return settings.error();
        d.settings = std::move(settings).value();
    }
    // Null workspaces reads as none, the same as absent, which is how serialize writes an empty
    // optional.
    if (m[1] && m[1]->kind != Kind::Null) {
        auto persisted = read_persisted(*m[1]);
        if (!persisted) return persisted.error();
        d.workspaces = std::move(persisted).value();
    }
    std::optional<Error> err;
    if ((err = read_map(m[2], d.widgetBounds, read_bounds_into)) ||
        (err = read_map(m[3], d.paneCwds, read_string_into)) ||
        (err = read_map(m[4], d.windowBounds, read_bounds_into)))
        return *err;
    return d;
}

}  // namespace

// Members come out in kStoreKeys order; the workspaces member is written inline, and an empty
// optional becomes null.
std::string StoreData::serialize() const {
    json::Writer w;
    w.begin_object();
    w.key("settings");
    write_setting(w, settings);
    w.key("workspaces");
    if (workspaces) {
        w.begin_object();
        w.key("workspaces");
        w.begin_array();
        for (const auto& ws : workspaces->workspaces) write_workspace(w, ws);
        w.end_array();
        w.key("activeByWindow");
        write_string_map(w, workspaces->activeByWindow);
        w.end_object();
    } else {
        w.null();
    }
    w.key("widgetBounds");
    write_bounds_map(w, widgetBounds);
    w.key("paneCwds");
    write_string_map(w, paneCwds);
    w.key("windowBounds");
    write_bounds_map(w, windowBounds);
    w.end_object();
    return w.take();
}

// A parse error is returned as it is; a parsed document is then checked by read_store.
Result<StoreData> StoreData::deserialize(std::string_view text) {
    auto root = json::parse(text);
    if (!root) return root.error();
    return read_store(*root);
}

}  // namespace korvix

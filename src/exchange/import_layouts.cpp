#include "exchange/import_layouts.h"

#include <algorithm>

namespace merkbox::exchange {

namespace {

using enum ColumnRole;

// KeePassXC's columns before 2.6.3; later exports add four after them.
std::vector<LayoutColumn> keePassXCColumns(bool since263) {
    std::vector<LayoutColumn> columns = {{"group", Group},  {"title", Name},  {"username", Account},
                                         {"password", Pin}, {"url", Address}, {"notes", Notes}};
    if (since263) {
        columns.insert(columns.end(), {{"totp", Totp},
                                       {"icon", Bookkeeping},
                                       {"last modified", Bookkeeping},
                                       {"created", Bookkeeping}});
    }
    return columns;
}

}  // namespace

const std::vector<ImportLayout>& importLayouts() {
    static const std::vector<ImportLayout> layouts = {
        {"KeePassXC",
         keePassXCColumns(true),
         {},
         KindRule::KeePassXCGroup,
         "Group,Title,Username,Password,URL,Notes,TOTP,Icon,Last Modified,Created"},
        {"KeePassXC bis 2.6.2",
         keePassXCColumns(false),
         {},
         KindRule::KeePassXCGroup,
         "Group,Title,Username,Password,URL,Notes"},
        {"Bitwarden",
         {{"folder", Group},
          {"favorite", Bookkeeping},
          {"type", Kind},
          {"name", Name},
          {"notes", Notes},
          {"fields", OtherField},
          {"login_uri", Address},
          {"login_username", Account},
          {"login_password", Pin},
          {"login_totp", Totp}},
         // Exports before 2021 have no reprompt column.
         {{"reprompt", Bookkeeping}},
         KindRule::BitwardenType,
         "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,"
         "login_password,login_totp"},
        {"Bitwarden (Organisation)",
         {{"collections", Group},
          {"type", Kind},
          {"name", Name},
          {"notes", Notes},
          {"fields", OtherField},
          {"login_uri", Address},
          {"login_username", Account},
          {"login_password", Pin},
          {"login_totp", Totp}},
         {{"reprompt", Bookkeeping}},
         KindRule::BitwardenType,
         "collections,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
         "login_totp"},
        {"Chrome, Edge",
         {{"name", Name}, {"url", Address}, {"username", Account}, {"password", Pin}},
         {{"note", Notes}},
         KindRule::AllLogins,
         "name,url,username,password,note"},
        {"Firefox",
         {{"url", Address},
          {"username", Account},
          {"password", Pin},
          {"httprealm", Address},
          {"formactionorigin", Address},
          {"guid", Bookkeeping},
          {"timecreated", Bookkeeping},
          {"timelastused", Bookkeeping},
          {"timepasswordchanged", Bookkeeping}},
         {},
         KindRule::AllLogins,
         "url,username,password,httpRealm,formActionOrigin,guid,timeCreated,timeLastUsed,"
         "timePasswordChanged"},
        {"1Password 8",
         {{"title", Name},
          {"url", Address},
          {"username", Account},
          {"password", Pin},
          {"otpauth", Totp},
          {"favorite", Bookkeeping},
          {"archived", Bookkeeping},
          {"tags", Group},
          {"notes", Notes}},
         {},
         KindRule::OnePasswordFields,
         "Title,Url,Username,Password,OTPAuth,Favorite,Archived,Tags,Notes"},
        {"LastPass",
         {{"url", Address},
          {"username", Account},
          {"password", Pin},
          {"extra", Notes},
          {"name", Name},
          {"grouping", Group},
          {"fav", Bookkeeping}},
         // Exports before 2021 have no TOTP column.
         {{"totp", Totp}},
         KindRule::LastPassUrl,
         "url,username,password,[totp,]extra,name,grouping,fav"},
        {"Proton Pass",
         {{"type", Kind},
          {"name", Name},
          {"url", Address},
          {"email", SecondAccount},
          {"username", Account},
          {"password", Pin},
          {"note", Notes},
          {"totp", Totp},
          {"createtime", Bookkeeping},
          {"modifytime", Bookkeeping},
          {"vault", Group}},
         // Newer exports list the addresses to fill in after the address.
         {{"autofillurls", Address}},
         KindRule::ProtonPassType,
         "type,name,url,[autofillUrls,]email,username,password,note,totp,createTime,modifyTime,"
         "vault"},
    };
    return layouts;
}

std::optional<RecognisedLayout> recogniseLayout(const std::vector<std::string>& header) {
    std::vector<std::string> sorted = header;
    std::sort(sorted.begin(), sorted.end());
    // Columns without a name (a separator at the end of the header) are no two of the same.
    sorted.erase(sorted.begin(), std::upper_bound(sorted.begin(), sorted.end(), std::string()));
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        return std::nullopt;  // which of the two would hold the value?
    }
    const auto has = [&](std::string_view column) {
        return std::binary_search(sorted.begin(), sorted.end(), column);
    };
    const ImportLayout* best = nullptr;
    for (const ImportLayout& layout : importLayouts()) {
        const bool complete = std::all_of(layout.columns.begin(), layout.columns.end(),
                                          [&](const LayoutColumn& c) { return has(c.header); });
        if (complete && (best == nullptr || layout.columns.size() > best->columns.size())) {
            best = &layout;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    RecognisedLayout recognised{best, {}};
    for (const std::string& column : header) {
        ColumnRole role = OtherField;
        for (const auto* group : {&best->columns, &best->optional}) {
            for (const LayoutColumn& known : *group) {
                if (known.header == column) {
                    role = known.role;
                }
            }
        }
        recognised.roles.push_back(role);
    }
    return recognised;
}

std::string knownLayoutList() {
    std::string list;
    for (const ImportLayout& layout : importLayouts()) {
        list += "  " + std::string(layout.name) + ": " + std::string(layout.header) + "\n";
    }
    return list;
}

}  // namespace merkbox::exchange

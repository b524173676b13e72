/*
 * MismatchReport gathers one line per difference. compare() checks a property only when a value is
 * expected, and picks the show() overload for each side by its type.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/control_tables.h"
#include "ui/form.h"
#include "ui/geometry.h"

namespace merkbox::testing {

// Collects the differences between a window and its table, one line each: control, property,
// expected and actual value.
class MismatchReport {
  public:
    // With where "button", property "caption", expected "OK" and actual "Ok", it adds 'button
    // caption: expected "OK", actual "Ok"'. The check is *expected == actual, so T and U need only
    // be comparable.
    template <typename T, typename U>
    void compare(const std::string& where, const char* property, const std::optional<T>& expected,
                 const U& actual) {
        if (expected && !(*expected == actual)) {
            add(where + " " + property + ": expected " + show(*expected) + ", actual " +
                show(actual));
        }
    }
    void compareFont(const std::string& where, const std::optional<ExpectedFont>& expected,
                     const ui::Font& actual);
    // Takes lines that no compare() writes.
    void add(std::string line) { lines_.push_back(std::move(line)); }

    const std::vector<std::string>& lines() const { return lines_; }

    static std::string show(const std::string& text);
    static std::string show(int value);
    static std::string show(bool value);
    static std::string show(const ui::Geometry& geometry);
    static std::string show(std::uint32_t color);
    static std::string show(const ui::Color& color);
    static std::string show(ui::BorderStyle style);
    static std::string show(ui::StartPosition position);
    static std::string show(const std::vector<std::string>& names);

  private:
    std::vector<std::string> lines_;
};

}  // namespace merkbox::testing

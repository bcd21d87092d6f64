// CACCEPTS: the values a field accepts (its ACCEPT attribute): a list, a range, or a look-up in
// another file, with the reading and canonical writing of the ACCEPT text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::schema {

class CMASTERFIELD;

class CACCEPTS {
public:
    enum Format { LIST = 0, RANGE = 1, FIND = 2 };

    // A list (values added with ADD), a range, or a look-up of field in file, optionally as
    // the field asField of that file. The field is the one the condition is made for (may be null).
    explicit CACCEPTS(const CMASTERFIELD* field);
    CACCEPTS(const CMASTERFIELD* field, std::string from, std::string to);
    CACCEPTS(const CMASTERFIELD* field, std::string lookupField, std::string file, std::string asField);

    int GETFORMAT() const { return format_; }
    // The list value at index, none after the last.
    const std::string* GETAT(std::size_t index) const;
    const std::string& GETFROM() const { return from_; }
    const std::string& GETTO() const { return to_; }
    const std::string& GETFIELD() const { return field_; }
    const std::string& GETFILE() const { return file_; }
    const std::string& GETASFIELD() const { return asField_; }
    // Adds a value to a list.
    void ADD(std::string value);

    const std::vector<std::string>& items() const { return items_; }
    const CMASTERFIELD* owner() const { return owner_; }

    // The ACCEPT text in canonical form: A OR B OR 'C D', 1 TO 100, FIND(F IN FILE AS G).
    std::string text() const;

    // Reads an ACCEPT text as written. On error answers null and sets errorOffset (index in
    // the text) and error (short upper-case reason).
    static std::unique_ptr<CACCEPTS> parse(std::string_view text, const CMASTERFIELD* field, std::size_t& errorOffset,
                                           std::string& error);

    // Same kind and values; the owning field is not compared.
    bool operator==(const CACCEPTS& other) const;

private:
    const CMASTERFIELD* owner_;
    int format_;
    std::vector<std::string> items_;
    std::string from_, to_;
    std::string field_, file_, asField_;
};

}  // namespace zolva::schema

// The engine's Polish code: the byte-code instruction set that computed fields compile to, and
// the evaluator that runs it over a record's field values, bounds-checked at every step.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::engine {

// A value of the expression language: a number (double), an alphanumeric text, or missing.
struct Value {
    enum class Kind : uint8_t { Missing, Number, Text };
    Kind kind = Kind::Missing;
    double number = 0.0;
    std::string text;

    static Value missing() { return {}; }
    static Value ofNumber(double n) { return {Kind::Number, n, {}}; }
    static Value ofText(std::string t) { return {Kind::Text, 0.0, std::move(t)}; }
    bool isMissing() const { return kind == Kind::Missing; }
};

// Field values seen by the evaluator. `field` answers false for a field number outside the
// source's area (the evaluator then refuses the code); a field without a value gives
// Value::missing().
struct ValueSource {
    virtual ~ValueSource() = default;
    virtual bool field(int32_t number, Value& out) const = 0;
    // The field's value at the previous evaluation of the code (LAST field); false as field()
    // answers false. A source without history answers missing.
    virtual bool lastField(int32_t number, Value& out) const;
    // The field's value in its internal form, for RowSearch; empty when the source holds no
    // such bytes (the evaluator then refuses the code).
    virtual std::span<const std::byte> fieldBytes(int32_t number) const;
};

// The code area of one computed field holds at most this many bytes.
inline constexpr size_t kPolishCodeLimit = 16384;
// The evaluator's value stack holds at most this many values.
inline constexpr size_t kPolishStackLimit = 64;
// A text value (constant or result of a concatenation or EDIT) is at most this long.
inline constexpr size_t kPolishTextLimit = 4095;

// The instruction set. Every instruction is one opcode byte followed by its operands; integers in
// operands are little-endian. "a b -> r" shows the stack before and after (top at the right).
// Truth: a number other than 0 is true; 0 and missing are false. Comparisons, AND, OR and NOT
// give 1 or 0.
//
//   code  name        operands                  stack              meaning
//   0x00  End         -                         r -> (result r)    ends; exactly one value left
//   0x01  Number      f64 (8 bytes)             -> n               numeric constant
//   0x02  Text        u16 length L, L bytes     -> t               text constant, L <= 4095
//   0x03  Missing     -                         -> missing         the missing value
//   0x04  Field       i32 field number          -> v               the field's value (ValueSource)
//   0x05  Last        i32 field number          -> v               its value at the previous
//                                                                  evaluation (missing at the first)
//   0x10  Add         -                         a b -> a+b
//   0x11  Sub         -                         a b -> a-b
//   0x12  Mul         -                         a b -> a*b
//   0x13  Div         -                         a b -> a/b         b = 0 gives 0
//   0x14  Power       -                         a b -> a**b
//   0x15  Negate      -                         a -> -a
//   0x20  Eq .. 0x25 Ge  -                      a b -> 0|1         EQ NE LT GT LE GE, numbers or
//                                                                  texts (texts compare as if
//                                                                  blank-padded to equal length)
//   0x26  Contains    -                         a b -> 0|1         text a holds text b
//   0x27  Omits       -                         a b -> 0|1         text a does not hold text b
//   0x28  Like        -                         a b -> 0|1         text a matches pattern b: '%'
//                                                                  any run of characters, '_' any
//                                                                  one; a's trailing blanks may
//                                                                  be left unmatched
//   0x29  NotLike     -                         a b -> 0|1         a does not match pattern b
//   0x2A  IsMissing   -                         a -> 0|1           a is missing
//   0x2B  NotMissing  -                         a -> 0|1           a is not missing
//   0x2C  Range       -                         a lo hi -> 0|1     lo <= a <= hi (FROM lo TO hi)
//   0x2D  OutOfRange  -                         a lo hi -> 0|1     a < lo or a > hi (NOT-FROM)
//   0x2E  InList      u8 name length L (0-8),   a -> 0|1           a equals one of the values (a
//                     L bytes name, u8 kind                        test against a value file: the
//                     (0 numbers, 1 texts),                        name is the file's, the values
//                     u16 count N (>= 1), N                        its records)
//                     values: f64, or u16
//                     length and its bytes
//   0x2F  NotInList   as InList                 a -> 0|1           a equals none of the values
//   0x30  And         -                         a b -> 0|1
//   0x31  Or          -                         a b -> 0|1
//   0x32  Not         -                         a -> 0|1
//   0x40  Concat      -                         a b -> ab          texts only
//   0x50  Jump        u32 target offset         -                  continue at target
//   0x51  JumpFalse   u32 target offset         c ->               pops c; jumps when c is false
//   0x60  Edit        -                         a -> r             number -> text of its integer
//                                                                  digits ('-' when negative);
//                                                                  text -> number of its digits
//   0x61  EditMask    -                         t m -> r           text t through mask m: '9'
//                                                                  copies the next character,
//                                                                  '$' skips it, others insert
//   0x62  Abs         -                         a -> |a|           ABS(x)
//   0x63  Int         -                         a -> r             INT(x): the integer part,
//                                                                  toward zero (INT(-2.7) = -2)
//   0x64  Round       -                         a -> r             ROUND(x): the nearest integer,
//                                                                  halves away from zero
//   0x65  Sqrt        -                         a -> r             SQRT(x)
//   0x66  Log         -                         a -> r             LOG(x): the natural logarithm
//   0x67  Exp         -                         a -> r             EXP(x): e to the power x
//   0x68  Max         -                         a b -> r           MAX(x, y, ...): the larger
//   0x69  Min         -                         a b -> r           MIN(x, y, ...): the smaller
//   0x6A  Substr      -                         n t s e l -> r     SUBSTR(inlen, text, start, end,
//                                                                  outlen, output): characters s
//                                                                  to e (1-based) of the first n
//                                                                  characters of t, blank-padded
//                                                                  or cut to l characters
//   0x6B  Upcase      -                         n t -> r           UPCASE(len, text, output): the
//                                                                  first n characters of t in
//                                                                  upper case, blank-padded to n
//   0x70  RowSearch   i32 field number,         -> n               the FOR row of the field's
//                     u32 arena offset of a                        value: BNYSRC over the search
//                     search table                                 table (0 = no row)
//
// The common functions are written as in the Functions list of the Define dialog: ABS ( field ),
// INT, ROUND, SQRT, LOG, EXP the same; MAX ( field , field ) and MIN with two or more arguments;
// SUBSTR ( inlen , infld , start , end , outlen , outfld ) and UPCASE ( len , string , output ),
// whose last argument names the output (a quoted format such as 'A3', or a field name) and
// compiles to nothing; DECODE fieldname ( code1 result1 ... [ELSE default] ), whose codes and
// results are constants (numbers or quoted texts, commas between them allowed), compiles to
// Field/Eq/JumpFalse/Jump: the result of the first code equal to the field's value, else the
// default (0, or an empty text, when no ELSE is given). Arguments of the numeric functions are
// numbers; the lengths and positions of SUBSTR and UPCASE are numbers taken as integers and held
// to 0 ... 4095. Defined results follow the rules below: SQRT and LOG of a negative give 0,
// LOG(0) gives the largest negative double, EXP of a large number the largest double.
//
// Missing values: any arithmetic, function, concatenation or EDIT with a missing operand gives
// missing; a comparison with a missing operand gives 0 (false), the negative ones (NE, NotLike,
// OutOfRange, NotInList) as well; only IsMissing and NotMissing look at missing values; AND, OR
// and NOT treat missing as false. The operands of LIKE are texts, those of Range, OutOfRange
// and the lists one kind (numbers or texts, compared as EQ compares them). Defined results: division by zero gives 0; a result too large for a double gives the
// largest double of its sign (0 ** -1 gives the largest double); a result that is not a number
// ((-8) ** 0.5) gives 0. A concatenation longer than 4095 characters is cut to 4095.
// Jump targets must lie ahead of the jump and inside the code, so every code ends.
enum class PolishOp : uint8_t {
    End = 0x00,
    Number = 0x01,
    Text = 0x02,
    Missing = 0x03,
    Field = 0x04,
    Last = 0x05,
    Add = 0x10,
    Sub = 0x11,
    Mul = 0x12,
    Div = 0x13,
    Power = 0x14,
    Negate = 0x15,
    Eq = 0x20,
    Ne = 0x21,
    Lt = 0x22,
    Gt = 0x23,
    Le = 0x24,
    Ge = 0x25,
    Contains = 0x26,
    Omits = 0x27,
    Like = 0x28,
    NotLike = 0x29,
    IsMissing = 0x2A,
    NotMissing = 0x2B,
    Range = 0x2C,
    OutOfRange = 0x2D,
    InList = 0x2E,
    NotInList = 0x2F,
    And = 0x30,
    Or = 0x31,
    Not = 0x32,
    Concat = 0x40,
    Jump = 0x50,
    JumpFalse = 0x51,
    Edit = 0x60,
    EditMask = 0x61,
    Abs = 0x62,
    Int = 0x63,
    Round = 0x64,
    Sqrt = 0x65,
    Log = 0x66,
    Exp = 0x67,
    Max = 0x68,
    Min = 0x69,
    Substr = 0x6A,
    Upcase = 0x6B,
    RowSearch = 0x70,
};

// Why the evaluator refused a code. Ok means the result is valid.
enum class PolishStatus : uint8_t {
    Ok = 0,
    BadOpcode,       // a byte that is no opcode
    CodeOverrun,     // an operand or the next opcode lies beyond the code's end
    BadJump,         // a jump target not ahead of the jump or outside the code
    StackUnderflow,  // an instruction takes more values than the stack holds
    StackOverflow,   // more than kPolishStackLimit values
    BadField,        // a field number the value source does not know
    BadConstant,     // a text constant longer than kPolishTextLimit
    TypeMismatch,    // an operand of the wrong kind (text in arithmetic, number in CONTAINS...)
    BadEnd,          // End with other than exactly one value on the stack
};

struct PolishResult {
    PolishStatus status = PolishStatus::Ok;
    Value value;          // the result when status is Ok
    uint32_t offset = 0;  // offset of the instruction refused
};

// Runs the code against the field values. Never reads outside `code`, never crashes.
PolishResult evaluatePolish(std::span<const uint8_t> code, const ValueSource& source);

// A short upper-case name of a status, for messages and test output.
std::string_view polishStatusName(PolishStatus status);

// The number a numeric field stores: integer formats truncate toward zero (clamped to the
// int32 range), other formats keep the value. Missing stays missing.
Value storeNumber(const Value& value, bool integerFormat);

// Appends instructions to a code, for the compiler and for tests.
struct PolishWriter {
    std::vector<uint8_t> bytes;
    void op(PolishOp o) { bytes.push_back(static_cast<uint8_t>(o)); }
    void number(double n);
    void text(std::string_view t);  // t is cut to kPolishTextLimit
    void field(int32_t number);
    void last(int32_t number);
    // Emits a jump with a placeholder target and answers where the target goes.
    size_t jump(PolishOp o);
    // Sets the target of the jump emitted at `at` to the current end of the code.
    void patch(size_t at);
    void u32(uint32_t v);
    // RowSearch of the field's value in the search table at that arena offset.
    void rowSearch(int32_t field, uint32_t table);
    // InList or NotInList over values of one kind (numbers, or texts each cut to
    // kPolishTextLimit); name is cut to 8 characters.
    void valueList(PolishOp o, std::string_view name, std::span<const Value> values);
};

// Whether text matches a LIKE pattern ('%' any run, '_' any one character); the text's trailing
// blanks may stay unmatched, so a field's blank padding does not spoil a match.
bool likeMatches(std::string_view text, std::string_view pattern);

// The operands of an InList or NotInList instruction whose operand bytes start at `at`: the
// file's name and the values. False, leaving `end` alone, when they do not lie inside the code.
struct PolishList {
    std::string name;
    std::vector<Value> values;
};
bool readPolishList(std::span<const uint8_t> code, size_t at, PolishList& out, size_t& end);

// BNYSRC: the FOR row of a value (its internal form, n bytes) in a search table of the FOR
// statement: int32 N, int32 n, N entries of n + 4 bytes (value, int32 row) sorted by their
// bytes; int32 M and M mask entries (a "$" matches any character); int32 R and, when R > 0, the
// field's data type and R pairs of entries (lower, upper). An exact value first, then the
// masks in order, then the ranges in order, compared by the data type; 0 when none matches. A
// table whose counts do not fit its length answers 0.
int32_t BNYSRC(std::span<const std::byte> value, std::span<const std::byte> table);

}  // namespace zolva::engine

#!/usr/bin/env python3
# Writes the data files of the sample application next to this script: SALES.FTM (store
# sales, fixed format), PRODUCTS.FTM (product list, comma-delimited), EMPLOYEE.FTM
# (departments, staff and pay in one hierarchical fixed-format file), JOBS.FTM (job codes) and
# LEDGER.FTM (ledger entries whose amounts are packed decimal fields in LEDGER.MAS).
# All values are made up by a small fixed-seed generator, so every run writes the same bytes.

import os
import sys


class Lcg:
    """Linear congruential generator (32-bit state), independent of Python's own."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def below(self, n):
        """A number in 0 .. n-1, taken from the high bits of the state."""
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return ((self.state >> 8) * n) >> 24

    def between(self, lo, hi):
        return lo + self.below(hi - lo + 1)

    def pick(self, items):
        return items[self.below(len(items))]

    def sample(self, items, k):
        """k distinct items, in the order drawn."""
        pool = list(items)
        for i in range(k):
            j = i + self.below(len(pool) - i)
            pool[i], pool[j] = pool[j], pool[i]
        return pool[:k]


# ---------------------------------------------------------------------------
# Field and record helpers

def money(cents):
    """Cents as text with two decimals: 1234 -> '12.34'."""
    if cents < 0:
        raise ValueError("negative amount %d" % cents)
    return "%d.%02d" % divmod(cents, 100)


def fixed_record(layout, values):
    """One fixed-format record: text fields left-aligned, numeric fields right-aligned."""
    if len(layout) != len(values):
        raise ValueError("record has %d values for %d fields" % (len(values), len(layout)))
    parts = []
    for (name, width, numeric), value in zip(layout, values):
        if len(value) > width:
            raise ValueError("%s: %r does not fit in %d characters" % (name, value, width))
        parts.append(value.rjust(width) if numeric else value.ljust(width))
    return "".join(parts)


def comma_value(value, width, name):
    """One value of a comma-delimited record; text with blanks or commas is quoted."""
    if len(value) > width:
        raise ValueError("%s: %r does not fit in %d characters" % (name, value, width))
    if '"' in value:
        raise ValueError("%s: %r holds a double quote" % (name, value))
    if " " in value or "," in value:
        return '"' + value + '"'
    return value


def write_lines(name, lines):
    """Writes the records, each ended by LF, through a temporary file in the same folder."""
    folder = os.path.dirname(os.path.abspath(__file__))
    data = "".join(line + "\n" for line in lines).encode("ascii")
    path = os.path.join(folder, name)
    temp_path = path + ".tmp"
    try:
        with open(temp_path, "wb") as out:
            out.write(data)
        os.replace(temp_path, path)
    except BaseException:
        if os.path.exists(temp_path):
            os.unlink(temp_path)
        raise
    print("%-13s %4d records" % (name, len(lines)))


# ---------------------------------------------------------------------------
# Products (PRODUCTS.FTM) and store sales (SALES.FTM)

# code, name, category, list price and unit cost (cents), supplier, reorder quantity,
# and the range of units one store sells in one sale line
PRODUCTS = [
    ("A10", "Copy paper A4 ream",       "PAPER",    495,  305, "Tarnwood Paper Co",  400, 20, 240),
    ("A11", "Copy paper letter ream",   "PAPER",    525,  320, "Tarnwood Paper Co",  300, 10, 160),
    ("A12", "Ruled pad 50 sheets",      "PAPER",    185,   95, "Tarnwood Paper Co",  250, 10, 120),
    ("A13", "Envelopes, window, 100",   "PAPER",    640,  390, "Greyling Envelope",  150,  5,  60),
    ("A14", "Card stock 250 sheets",    "PAPER",    890,  560, "Tarnwood Paper Co",   80,  2,  30),
    ("A15", "Sticky notes 12 pack",     "PAPER",    720,  410, "Halden Adhesives",   120,  5,  80),
    ("D40", "Stapler heavy duty",       "DESK",    2450, 1480, "Marsh & Tolley",      20,  1,  15),
    ("D41", "Staples 5000 box",         "DESK",     310,  145, "Marsh & Tolley",     150,  5,  90),
    ("D42", "Tape dispenser",           "DESK",     675,  380, "Halden Adhesives",    40,  1,  25),
    ("D43", "Desk organiser",           "DESK",    1895, 1040, "Marsh & Tolley",      15,  1,  12),
    ("D44", "Scissors 8 inch",          "DESK",     460,  230, "Marsh & Tolley",      40,  1,  30),
    ("D45", "Desk calculator 12 digit", "DESK",    2100, 1260, "Quillon Electronic",  15,  1,  10),
    ("F30", "Lever arch file",          "FILING",   345,  190, "Corvale Filing",     100,  5,  70),
    ("F31", "Ring binder 2 inch",       "FILING",   295,  155, "Corvale Filing",     100,  5,  70),
    ("F32", "Hanging folders 25",       "FILING",  1280,  740, "Corvale Filing",      40,  1,  25),
    ("F33", "Index dividers 10 tab",    "FILING",   160,   70, "Corvale Filing",     120,  5,  60),
    ("F34", "Archive box",              "FILING",   240,  120, "Corvale Filing",      60,  2,  40),
    ("T50", "Printer ribbon",           "COMPUTER", 795,  460, "Quillon Electronic",  30,  1,  20),
    ("T51", "Diskettes 3.5 inch 10",    "COMPUTER", 990,  580, "Quillon Electronic",  50,  2,  40),
    ("T52", "Laser toner cartridge",    "COMPUTER", 8950, 6100, "Quillon Electronic", 10,  1,   8),
    ("T53", "Mouse mat",                "COMPUTER", 395,  170, "Quillon Electronic",  30,  1,  20),
    ("W20", "Ballpoint pen blue 10",    "WRITING",  220,  105, "Brightwell Pens",    200, 10, 150),
    ("W21", "Gel pen black 12",         "WRITING",  540,  290, "Brightwell Pens",    120,  5,  80),
    ("W22", "Pencil HB 24",             "WRITING",  360,  180, "Brightwell Pens",    100,  5,  80),
    ("W23", "Highlighter set 4",        "WRITING",  325,  170, "Brightwell Pens",    100,  5,  60),
    ("W24", "Permanent marker black",   "WRITING",  135,   60, "Brightwell Pens",    150,  5,  90),
    ("W25", "Fountain pen",             "WRITING", 1450,  820, "Brightwell Pens",     10,  1,   6),
]

# PRODUCTS.MAS: field name and ACTUAL width
PRODUCTS_LAYOUT = [
    ("PROD_CODE", 3), ("PROD_NAME", 24), ("CATEGORY", 8), ("LIST_PRICE", 7),
    ("UNIT_COST", 7), ("SUPPLIER", 18), ("REORDER_QTY", 5),
]

STORES = [
    ("EAST",  "E101", "HARWICK"),   ("EAST",  "E102", "DUNMORE BAY"), ("EAST",  "E103", "EASTON CROSS"),
    ("WEST",  "W201", "REDCLIFFE"), ("WEST",  "W202", "PORT ALDER"),  ("WEST",  "W203", "WEXLEY"),
    ("NORTH", "N301", "KIRKHOLM"),  ("NORTH", "N302", "FELLSBY"),     ("NORTH", "N303", "NORBRIDGE"),
    ("SOUTH", "S401", "SOUTHMERE"), ("SOUTH", "S402", "CALDER VALE"), ("SOUTH", "S403", "MARLOW SANDS"),
]

# January to June 1995: month number and its number of days
SALE_MONTHS = [(1, 31), (2, 28), (3, 31), (4, 30), (5, 31), (6, 30)]
LINES_PER_STORE_MONTH = 6

# SALES.MAS: field name, ACTUAL width, right-aligned
SALES_LAYOUT = [
    ("REGION", 5, False), ("STORE_CODE", 4, False), ("CITY", 12, False),
    ("PRODUCT", 3, False), ("CATEGORY", 8, False), ("SALE_DATE", 8, False),
    ("UNITS", 5, True), ("UNIT_PRICE", 7, True), ("RETURNS", 3, True),
]


def products_records():
    records = []
    for code, name, category, price, cost, supplier, reorder, _lo, _hi in sorted(PRODUCTS):
        values = [code, name, category, money(price), money(cost), supplier, str(reorder)]
        records.append(",".join(comma_value(value, width, field)
                                for value, (field, width) in zip(values, PRODUCTS_LAYOUT)))
    return records


def sales_records():
    rng = Lcg(19950101)
    size = {code: rng.between(60, 140) for _region, code, _city in STORES}  # percent
    sales = []
    for month, days in SALE_MONTHS:
        for region, store, city in STORES:
            for product in rng.sample(PRODUCTS, LINES_PER_STORE_MONTH):
                code, _name, category, price, _cost, _supplier, _reorder, lo, hi = product
                date = "1995%02d%02d" % (month, rng.between(1, days))
                units = max(1, rng.between(lo, hi) * size[store] // 100)
                if rng.below(6) == 0:  # promotion: 10 per cent off, down to 5 cents
                    price = price * 90 // 100 // 5 * 5
                chance = rng.below(100)
                if chance < 2:
                    returns = ""  # not yet counted
                elif chance < 20:
                    returns = str(rng.between(1, max(1, units // 8)))
                else:
                    returns = "0"
                sales.append((date, store, code, [region, store, city, code, category, date,
                                                   str(units), money(price), returns]))
    sales.sort(key=lambda sale: sale[:3])
    return [fixed_record(SALES_LAYOUT, values) for _date, _store, _code, values in sales]


# ---------------------------------------------------------------------------
# Jobs (JOBS.FTM) and departments, staff and pay (EMPLOYEE.FTM)

# code, description, grade, lowest and highest yearly salary
JOBS = [
    ("B31", "Bookkeeper",           4, 21000, 28000),
    ("B32", "Accountant",           6, 30000, 42000),
    ("C11", "Clerk",                2, 14000, 19000),
    ("C12", "Senior Clerk",         3, 17500, 23500),
    ("D51", "Driver",               3, 16000, 21500),
    ("M81", "Supervisor",           5, 26000, 36000),
    ("M82", "Department Manager",   7, 40000, 58000),
    ("P61", "Programmer",           5, 27000, 38000),
    ("P62", "Systems Analyst",      6, 33000, 46000),
    ("R71", "Sales Representative", 4, 22000, 34000),
    ("S21", "Secretary",            3, 17000, 24000),
    ("T91", "Trainee",              1, 11000, 14000),
    ("W41", "Warehouse Hand",       2, 13500, 18500),
    ("W42", "Forklift Driver",      3, 16500, 22000),
]

JOBS_LAYOUT = [
    ("JOBCODE", 3, False), ("JOB_DESC", 20, False), ("GRADE", 2, True),
    ("MIN_SALARY", 9, True), ("MAX_SALARY", 9, True),
]

# code, name, location, and the job of each employee (with a fixed hire date for two
# late starters: one paid only for part of the quarter, one not paid yet)
DEPARTMENTS = [
    ("ACCT", "Accounts", "HARWICK",
     ["M82", "B32", "B32", "B31", "B31", "C12", "C11"]),
    ("DIST", "Distribution", "PORT ALDER",
     ["M82", "M81", "D51", "D51", "D51", "D51", "C11", "W42"]),
    ("MIS", "Information Systems", "HARWICK",
     ["M82", "P62", "P61", "P61", "P61", "S21"]),
    ("PERS", "Personnel", "HARWICK",
     ["M82", "S21", "C12", "C11"]),
    ("SALE", "Sales", "NORBRIDGE",
     ["M82", "M81", "R71", "R71", "R71", "R71", ("R71", 19951016), "S21", "C11"]),
    ("WHSE", "Warehouse", "FELLSBY",
     ["M82", "M81", "W42", "W42", "W41", "W41", ("W41", 19960102), "C11"]),
]

LAST_NAMES = [
    "Abbott", "Barlow", "Carver", "Dalton", "Ellery", "Fenwick", "Garside", "Holloway",
    "Ingram", "Jessop", "Kettering", "Lowther", "Marchant", "Nettleton", "Oakley", "Pendry",
    "Quinlan", "Radcliffe", "Sowerby", "Thwaite", "Upton", "Varley", "Whitlock", "Yardley",
    "Ashdown", "Brereton", "Cowling", "Drummond", "Eastwood", "Fairbairn", "Gilchrist",
    "Hartigan", "Iveson", "Kilbride", "Lomax", "Merriweather", "Northcote", "Ormsby",
    "Prendergast", "Rushworth", "Spurling", "Tolhurst", "Wainwright", "Westerman",
    "O'Hanlon", "Montgomery-Hale", "Cartwright", "Haverstock",
]

FIRST_NAMES = [
    "Alice", "Brian", "Carol", "David", "Eileen", "Frank", "Gillian", "Harold", "Irene",
    "James", "Kathleen", "Leonard", "Margaret", "Neil", "Olive", "Patrick", "Rosemary",
    "Stephen", "Theresa", "Vincent", "Wendy", "Alan", "Barbara", "Colin", "Diane", "Edward",
    "Fiona", "Graham", "Helen", "Ian", "Joan", "Keith", "Linda", "Malcolm", "Nora", "Peter",
    "Ruth", "Simon", "Valerie", "Christine", "Maximilian",
]

# Monthly pay of the last four months of 1995: first day of the month, pay date
PAY_MONTHS = [(19950901, 19950929), (19951001, 19951031), (19951101, 19951130), (19951201, 19951229)]

DEPT_LAYOUT = [
    ("RECTYPE", 1, False), ("DEPT_CODE", 4, False), ("DEPT_NAME", 20, False),
    ("LOCATION", 12, False), ("BUDGET", 8, True),
]
EMPLOYEE_LAYOUT = [
    ("RECTYPE", 1, False), ("EMP_ID", 5, False), ("LAST_NAME", 15, False),
    ("FIRST_NAME", 10, False), ("HIRE_DATE", 8, False), ("JOBCODE", 3, False),
    ("SALARY", 9, True),
]
PAYREC_LAYOUT = [
    ("RECTYPE", 1, False), ("PAY_DATE", 8, False), ("GROSS", 9, True),
    ("DEDUCTIONS", 9, True),
]


def jobs_records():
    return [fixed_record(JOBS_LAYOUT, [code, desc, str(grade), money(low * 100), money(high * 100)])
            for code, desc, grade, low, high in sorted(JOBS)]


def hire_date(rng, job):
    first_year = {"M82": 1976, "M81": 1979}.get(job, 1980)
    last_year = {"M82": 1986, "M81": 1990}.get(job, 1995)
    return (rng.between(first_year, last_year) * 10000 + rng.between(1, 12) * 100
            + rng.between(1, 28))


def employee_records():
    rng = Lcg(19951229)
    jobs = {code: (low, high) for code, _desc, _grade, low, high in JOBS}
    last_names = rng.sample(LAST_NAMES, sum(len(dept[3]) for dept in DEPARTMENTS))
    staff = []  # [department index, hire date, order, job, last name, first name]
    for d, (_code, _name, _location, dept_jobs) in enumerate(DEPARTMENTS):
        for job in dept_jobs:
            job, hired = job if isinstance(job, tuple) else (job, hire_date(rng, job))
            staff.append([d, hired, len(staff), job, last_names[len(staff)], rng.pick(FIRST_NAMES)])

    # Employee numbers go up with the hire date.
    number = 10000
    for person in sorted(staff, key=lambda p: (p[1], p[2])):
        number += rng.between(3, 17)
        person.append("%05d" % number)

    for person in staff:
        low, high = jobs[person[3]]
        years = min(20, max(0, 1995 - person[1] // 10000))
        salary = low + (high - low) * years // 20 + rng.between(-4, 4) * 100
        person.append(min(high, max(low, salary // 100 * 100)))

    records = []
    for d, (code, name, location, _jobs) in enumerate(DEPARTMENTS):
        members = sorted((p for p in staff if p[0] == d), key=lambda p: p[6])
        payroll = sum(p[7] for p in members)
        budget = (payroll * 135 // 100 + 999) // 1000 * 1000
        records.append(fixed_record(DEPT_LAYOUT, ["D", code, name, location, str(budget)]))
        for _d, hired, _order, job, last, first, emp_id, salary in members:
            records.append(fixed_record(EMPLOYEE_LAYOUT, ["E", emp_id, last, first, str(hired),
                                                          job, money(salary * 100)]))
            rate = rng.between(21, 29)  # per cent withheld
            for month_start, pay_date in PAY_MONTHS:
                if hired > month_start:
                    continue
                gross = salary * 100 // 12
                if job == "R71":  # sales commission
                    gross += rng.between(0, 90) * 1000
                elif job in ("D51", "W41", "W42"):  # overtime
                    gross += rng.between(0, 40) * 500
                records.append(fixed_record(PAYREC_LAYOUT, ["P", str(pay_date), money(gross),
                                                            money(gross * rate // 100)]))
    return records


# ---------------------------------------------------------------------------
# Ledger entries (LEDGER.FTM): branch, account, date, quantity and a signed amount in cents

LEDGER_LAYOUT = [
    ("BRANCH", 8, False),
    ("ACCOUNT", 4, False),
    ("ENTRY_DATE", 8, False),
    ("QUANTITY", 5, True),
    ("AMOUNT", 13, True),
]

BRANCHES = ["HARBOUR", "MARKET", "STATION"]

# account, the range of one entry's amount in cents, the share of credit notes in per cent
ACCOUNTS = [
    ("4010", 1500, 2500000, 12),     # sales
    ("4020", 25000, 950000, 5),      # service contracts
    ("5010", 10000, 7500000, 20),    # purchases, large orders
    ("6010", 300000, 300000, 0),     # rent, the same every month
]


def signed_money(cents):
    return ("-" if cents < 0 else "") + money(abs(cents))


def ledger_records():
    rng = Lcg(19960105)
    records = []
    for month in range(1, 7):
        for day in range(1, 29, 3):
            for branch in BRANCHES:
                account, low, high, credits = rng.pick(ACCOUNTS)
                if account == "6010" and day != 1:
                    account, low, high, credits = ACCOUNTS[0]
                cents = rng.between(low, high)
                if rng.below(100) < credits:
                    cents = -cents
                quantity = 1 if account == "6010" else rng.between(1, 400)
                records.append(fixed_record(LEDGER_LAYOUT, [branch, account, "1995%02d%02d" % (month, day),
                                                            str(quantity), signed_money(cents)]))
    return records


def main():
    write_lines("SALES.FTM", sales_records())
    write_lines("PRODUCTS.FTM", products_records())
    write_lines("EMPLOYEE.FTM", employee_records())
    write_lines("JOBS.FTM", jobs_records())
    write_lines("LEDGER.FTM", ledger_records())
    return 0


if __name__ == "__main__":
    sys.exit(main())

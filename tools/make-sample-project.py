#!/usr/bin/env python3
"""Writes docs/sample.kvo: a small made-up project for screenshots and for trying the program."""
import pathlib

keywords = ["sourdough bread", "home espresso"]
rows = [
    # id, uploaded, title, description, views, likes, comments, total, keyword
    ("q3Zr8dLmT0a", "3/14/24", "Sourdough Bread for Beginners - Step by Step", "A simple sourdough bread recipe.", 1843201, "52311", 2310, 412000, keywords[0]),
    ("Hk29VbN1xQe", "11/2/23", "The Only Sourdough Bread Recipe You Need", "Open crumb, crisp crust.", 967455, "30122", 1544, 412000, keywords[0]),
    ("pL0a7ZyQw3c", "6/21/22", "Why your loaf is flat (and how to fix it)", "Troubleshooting sourdough bread.", 402118, "12004", 873, 412000, keywords[0]),
    ("Zx81mQpR5tU", "1/9/24", "Same-day Sourdough Bread", "No overnight proof.", 288930, "9120", 402, 412000, keywords[0]),
    ("aB3dE5fG7hJ", "9/30/21", "Baking 100 loaves: what I learned", "Lessons from a year of baking.", 150220, "", 319, 412000, keywords[0]),
    ("Ty6uI8oP0aS", "2/2/24", "Home Espresso Setup Under $500", "Grinder, machine and tools.", 2210450, "61002", 4211, 98000, keywords[1]),
    ("Df4gH6jK8lZ", "12/12/23", "Dial in espresso in 5 minutes", "Grind, dose, yield, time.", 774310, "25530", 1288, 98000, keywords[1]),
    ("Xc2vB4nM6qW", "7/7/23", "Latte art at home: the basics", "Steam and pour.", 511045, "17700", 690, 98000, keywords[1]),
    ("Er5tY7uI9oP", "4/18/22", "Is a home espresso machine worth it?", "Costs compared with the cafe.", 198733, "6410", 1502, 98000, keywords[1]),
]

lines = [str(len(keywords)), *keywords, str(len(rows))]
for rank, (vid, uploaded, title, description, views, likes, comments, total, keyword) in enumerate(rows, 1):
    fields = [vid, uploaded, "", "", "26", title, description, "", "120", "90", "0", "", likes,
              "0", str(views), "0", str(comments), keyword, str(total), str(rank)]
    lines.append("".join(f + "\x01" for f in fields))

out = pathlib.Path(__file__).resolve().parent.parent / "docs" / "sample.kvo"
out.write_bytes(b"\xef\xbb\xbf" + "".join(line + "\r\n" for line in lines).encode("utf-8"))
print(out)

#!/usr/bin/env python3
"""Writes docs/summary-sample.kvo: a made-up project of a dozen keywords, ten videos each, for the
keyword summary's screenshot and for trying the summary window. Seeded: the same file every run."""
import datetime
import pathlib
import random

rng = random.Random(20240131)
# keyword, total results, typical views, share of titles holding the keyword
keywords = [
    ("sourdough bread", 412000, 300000, 0.8),
    ("home espresso", 98000, 250000, 0.5),
    ("cold brew", 2300000, 40000, 0.7),
    ("latte art", 640000, 120000, 0.9),
    ("pour over coffee", 51000, 60000, 0.3),
    ("french press", 1800000, 20000, 0.6),
    ("matcha latte", 220000, 90000, 0.2),
    ("kombucha at home", 34000, 400000, 0.1),
    ("bread machine", 5200000, 8000, 0.9),
    ("pizza dough", 14000000, 150000, 1.0),
    ("ramen broth", 87000, 900000, 0.2),
    ("quick kimchi", 12000, 2500000, 0.1),
]
words = ["Easy", "Perfect", "The best", "Beginner's", "5-minute", "Pro", "Weekend", "Cheap",
         "Classic", "Better"]
today = datetime.date(2024, 6, 1)

lines = [str(len(keywords)), *[k for k, *_ in keywords]]
rows = []
rank = 0
for keyword, total, typical, in_title in keywords:
    for i in range(10):
        rank += 1
        vid = "".join(rng.choice("abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ0123456789_-")
                      for _ in range(11))
        age = int(rng.uniform(20, 1400))
        uploaded = today - datetime.timedelta(days=age)
        views = max(50, int(typical * rng.lognormvariate(0, 1.0) * (age / 400) ** 0.5))
        likes = int(views * rng.uniform(0.01, 0.05))
        comments = int(views * rng.uniform(0.0005, 0.004))
        if rng.random() < in_title:
            title = f"{rng.choice(words)} {keyword} ({i + 1})"
        else:
            title = f"{rng.choice(words)} recipe from my kitchen ({i + 1})"
        if rng.random() < 0.5:
            description = f"A made-up video about {keyword}."
        else:
            description = "A made-up video for trying Korvelo."
        date = f"{uploaded.month}/{uploaded.day}/{uploaded.year % 100:02d}"
        fields = [vid, date, "", "", "26", title, description, "", "120", "90", "0", "",
                  str(likes), "0", str(views), "0", str(comments), keyword, str(total), str(rank)]
        rows.append("".join(f + "\x01" for f in fields))
lines.append(str(len(rows)))
lines.extend(rows)

out = pathlib.Path(__file__).resolve().parent.parent / "docs" / "summary-sample.kvo"
out.write_bytes(b"\xef\xbb\xbf" + "".join(line + "\r\n" for line in lines).encode("utf-8"))
print(out)

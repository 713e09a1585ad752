#!/usr/bin/env python3
"""Draws Nimbrel's pictures as SVG.

Usage: draw.py NAME WIDTH HEIGHT > picture.svg

Every toolbar picture is drawn once on a 64-unit square and scaled, centred, into the
requested canvas, so the toolbar and the help window show the same drawing at their own
sizes. The application mark is drawn on a 128-unit square; banners at 1:1. One palette and
one outline weight keep the set looking like a family.
"""

import math
import sys

OUTLINE = 2  # every shape's outline, in design units

# name: (light, mid, dark). Fills are a top-to-bottom gradient from light to mid; outlines
# use dark.
PALETTE = {
    "blue": ("#9cc7f2", "#3b7dd8", "#1d4f91"),
    "green": ("#a3dc8c", "#3c9d41", "#1f6325"),
    "red": ("#f59a8c", "#d8352a", "#8c1c14"),
    "yellow": ("#fff0a0", "#f5c211", "#9c6d06"),
    "grey": ("#eef0f3", "#a4abb4", "#4a5159"),
    "paper": ("#ffffff", "#eef2f6", "#3a4047"),
}
INK = "#3a4047"
TEXT_LINE = "#aab3bd"
WHITE = "#ffffff"


def light(color):
    return PALETTE[color][0]


def mid(color):
    return PALETTE[color][1]


def dark(color):
    return PALETTE[color][2]


def el(tag, content="", **attrs):
    """One SVG element; attribute names use _ for -."""

    def value(v):
        return f"{v:.2f}".rstrip("0").rstrip(".") if isinstance(v, float) else str(v)

    text = " ".join(f'{k.replace("_", "-")}="{value(v)}"' for k, v in attrs.items())
    if content:
        return f"<{tag} {text}>{content}</{tag}>"
    return f"<{tag} {text}/>"


def shaded(color, width=OUTLINE):
    """Fill and outline of a shape in one palette colour."""
    return dict(fill=f"url(#{color})", stroke=dark(color), stroke_width=width,
                stroke_linejoin="round")


def inked(fill=WHITE, width=OUTLINE):
    """A light shape outlined in ink."""
    return dict(fill=fill, stroke=INK, stroke_width=width, stroke_linejoin="round")


def pts(points):
    return " ".join(f"{x:.2f},{y:.2f}" for x, y in points)


def polar(cx, cy, r, degrees):
    a = math.radians(degrees)
    return cx + r * math.cos(a), cy + r * math.sin(a)


def line(x1, y1, x2, y2, stroke, width, **more):
    return el("line", x1=x1, y1=y1, x2=x2, y2=y2, stroke=stroke, stroke_width=width, **more)


def text_lines(x1, x2, ys):
    return "".join(line(x1, y, x2, y, TEXT_LINE, 2.5) for y in ys)


def gradient_defs(body):
    """The gradients that body refers to."""
    out = ""
    for name, (top, bottom, _) in PALETTE.items():
        if f"url(#{name})" in body:
            stops = el("stop", offset=0, stop_color=top) + el("stop", offset=1, stop_color=bottom)
            out += el("linearGradient", stops, id=name, x1=0, y1=0, x2=0, y2=1)
    if "url(#globe)" in body:
        stops = (el("stop", offset=0, stop_color=light("blue"))
                 + el("stop", offset=0.55, stop_color=mid("blue"))
                 + el("stop", offset=1, stop_color=dark("blue")))
        out += el("radialGradient", stops, id="globe", cx=0.38, cy=0.32, r=0.75)
    return f"<defs>{out}</defs>"


def badge(cx, cy, color, mark):
    """A round badge in a picture's lower right corner: plus, cross or forbidden."""
    r = 12.5
    if mark == "forbidden":
        d = (r - 3.5) * 0.7
        return (el("circle", cx=cx, cy=cy, r=r, fill=WHITE, stroke=dark("red"),
                   stroke_width=OUTLINE)
                + el("circle", cx=cx, cy=cy, r=r - 3, fill="none", stroke=mid("red"),
                     stroke_width=4)
                + line(cx - d, cy - d, cx + d, cy + d, mid("red"), 4))
    if mark == "plus":
        s = 6
        strokes = [(cx, cy - s, cx, cy + s), (cx - s, cy, cx + s, cy)]
    else:
        s = 4.8
        strokes = [(cx - s, cy - s, cx + s, cy + s), (cx + s, cy - s, cx - s, cy + s)]
    out = el("circle", cx=cx, cy=cy, r=r, **shaded(color))
    for x1, y1, x2, y2 in strokes:
        out += line(x1, y1, x2, y2, WHITE, 4.5, stroke_linecap="round")
    return out


def window(x, y, w, h, bar=9, lines=True):
    """A small application window: white page, blue title bar, a few text lines."""
    out = el("rect", x=x, y=y, width=w, height=h, rx=3, fill=WHITE)
    title = (f"M{x},{y + bar} V{y + 3} Q{x},{y} {x + 3},{y} H{x + w - 3} "
             f"Q{x + w},{y} {x + w},{y + 3} V{y + bar} Z")
    out += el("path", d=title, fill="url(#blue)")
    if lines:
        out += text_lines(x + 5, x + w - 8, range(y + bar + 6, y + h - 3, 6))
    out += line(x, y + bar, x + w, y + bar, dark("blue"), 1.5)
    out += el("rect", x=x, y=y, width=w, height=h, rx=3, fill="none", stroke=INK,
              stroke_width=OUTLINE)
    return out


def page(x0, y0, x1, y1, fill=WHITE):
    """A sheet of paper with a folded corner and text lines."""
    f = 8
    out = el("path", d=f"M{x0},{y0} H{x1 - f} L{x1},{y0 + f} V{y1} H{x0} Z", **inked(fill))
    out += el("path", d=f"M{x1 - f},{y0} V{y0 + f} H{x1}", **inked("#dde3ea", 1.5))
    for ly in range(y0 + 13, y1 - 3, 6):
        # Lines beside the fold stop short of it.
        right = x1 - 5 if ly > y0 + f + 3 else x1 - f - 3
        out += text_lines(x0 + 5, right, [ly])
    return out


def new_window():
    return window(5, 7, 46, 40) + badge(47.5, 46.5, "green", "plus")


def back():
    arrow = [(6, 32), (30, 9), (30, 21), (58, 21), (58, 43), (30, 43), (30, 55)]
    return el("polygon", points=pts(arrow), **shaded("blue"))


def forward():
    return el("g", back(), transform="matrix(-1 0 0 1 64 0)")


def stop():
    outer = [polar(32, 32, 28, 22.5 + 45 * i) for i in range(8)]
    inner = [polar(32, 32, 24.5, 22.5 + 45 * i) for i in range(8)]
    out = el("polygon", points=pts(outer), **shaded("red"))
    out += el("polygon", points=pts(inner), fill="none", stroke=WHITE, stroke_width=1.6)
    out += line(22, 22, 42, 42, WHITE, 7, stroke_linecap="round")
    out += line(42, 22, 22, 42, WHITE, 7, stroke_linecap="round")
    return out


def refresh():
    cx, cy, r, band = 32, 33, 19, 8
    start, end = -20, 265  # clockwise from the tail (right) round to the head (top)
    sx, sy = polar(cx, cy, r, start)
    ex, ey = polar(cx, cy, r, end)
    arc = f"M{sx:.2f},{sy:.2f} A{r},{r} 0 1 1 {ex:.2f},{ey:.2f}"
    # Arrow head: base across the band at the arc's end, tip along the clockwise tangent.
    a = math.radians(end)
    radial = (math.cos(a), math.sin(a))
    tangent = (-math.sin(a), math.cos(a))
    half, length = 10, 13
    head = [
        (ex + radial[0] * half, ey + radial[1] * half),
        (ex + tangent[0] * length, ey + tangent[1] * length),
        (ex - radial[0] * half, ey - radial[1] * half),
    ]
    # The band is a wide dark stroke under a narrower green one: an outline of even weight.
    def band_stroke(color, width, **more):
        return el("path", d=arc, fill="none", stroke=color, stroke_width=width,
                  stroke_linecap="round", **more)

    out = band_stroke(dark("green"), band + 2 * OUTLINE)
    out += el("polygon", points=pts(head), fill=mid("green"), stroke=dark("green"),
              stroke_width=OUTLINE, stroke_linejoin="round")
    out += band_stroke(mid("green"), band)
    # A light line along the band gives it the same depth as the gradient fills.
    out += band_stroke(light("green"), 2, stroke_opacity=0.7)
    return out


def home():
    out = el("rect", x=41, y=10, width=7, height=16, **shaded("red"))  # chimney
    out += el("rect", x=13, y=29, width=38, height=28, **inked("url(#paper)"))
    out += el("polygon", points=pts([(5, 33), (32, 8), (59, 33)]), **shaded("red"))
    out += el("rect", x=27, y=40, width=10, height=17, **shaded("blue"))
    for x in (17, 42):
        out += el("rect", x=x, y=38, width=6, height=7, **shaded("blue", 1.5))
    return out


def favorites():
    star = [polar(32, 34, 28 if i % 2 == 0 else 12, -90 + 36 * i) for i in range(10)]
    return el("polygon", points=pts(star), **shaded("yellow"))


def clear_history():
    cx, cy = 27, 27
    out = el("circle", cx=cx, cy=cy, r=23, **shaded("blue"))
    out += el("circle", cx=cx, cy=cy, r=18, fill=WHITE, stroke=dark("blue"), stroke_width=1.5)
    for i in range(12):
        quarter = i % 3 == 0
        x1, y1 = polar(cx, cy, 14.5 if quarter else 16, 30 * i)
        x2, y2 = polar(cx, cy, 17.5, 30 * i)
        out += line(x1, y1, x2, y2, INK, 2 if quarter else 1.2)
    hands = pts([(cx, cy - 12), (cx, cy), (cx - 8, cy + 5)])
    out += el("polyline", points=hands, fill="none", stroke=INK, stroke_width=3,
              stroke_linecap="round", stroke_linejoin="round")
    out += el("circle", cx=cx, cy=cy, r=2, fill=INK)
    return out + badge(47.5, 47.5, "red", "cross")


def save():
    body = [(7, 6), (49, 6), (58, 15), (58, 58), (7, 58)]
    out = el("polygon", points=pts(body), **shaded("blue"))
    out += el("rect", x=17, y=6, width=28, height=17, **shaded("grey"))  # shutter
    out += el("rect", x=36, y=10, width=6, height=9, fill=dark("grey"))
    out += el("rect", x=13, y=32, width=39, height=26, **inked())  # label
    return out + text_lines(18, 47, (40, 46, 52))


def popups():
    out = window(4, 5, 40, 36)
    out += window(20, 20, 28, 22, bar=7, lines=False)
    return out + badge(47.5, 47.5, "red", "forbidden")


def print_():
    out = page(17, 5, 47, 26)
    out += el("rect", x=5, y=21, width=54, height=25, rx=4, **shaded("grey"))
    out += el("rect", x=13, y=38, width=38, height=4, rx=1, fill=dark("grey"))  # paper slot
    out += el("rect", x=16, y=40, width=32, height=19, **inked())
    out += text_lines(21, 43, (46, 52))
    out += el("circle", cx=51, cy=29, r=2.5, fill=mid("green"), stroke=dark("green"),
              stroke_width=1)
    return out


def copy():
    return page(6, 4, 37, 45, fill="#e4ebf3") + page(25, 18, 57, 60)


def cut():
    pivot = (32, 30)
    ring_r = 8.5

    def half(tip, ring):
        # One half of the scissors: a blade to the tip, then an arm and a finger ring on the
        # other side of the pivot.
        dx, dy = tip[0] - pivot[0], tip[1] - pivot[1]
        n = math.hypot(dx, dy)
        ux, uy = dx / n, dy / n
        nx, ny = -uy, ux
        w = 5.5
        blade = [
            tip,
            (pivot[0] + nx * w - ux * 4, pivot[1] + ny * w - uy * 4),
            (pivot[0] - nx * w * 0.3 - ux * 4, pivot[1] - ny * w * 0.3 - uy * 4),
        ]
        out = el("polygon", points=pts(blade), **shaded("grey"))
        # The arm stops at the ring so the ring's hole stays clear.
        ax, ay = ring[0] - pivot[0], ring[1] - pivot[1]
        length = math.hypot(ax, ay)
        end = (ring[0] - ax / length * ring_r, ring[1] - ay / length * ring_r)
        arm = f"M{pivot[0]:.2f},{pivot[1]:.2f} L{end[0]:.2f},{end[1]:.2f}"
        # Dark strokes under red ones of the same shape: an even outline.
        for color, grow in ((dark("red"), 2 * OUTLINE), (mid("red"), 0)):
            out += el("path", d=arm, stroke=color, stroke_width=5 + grow, stroke_linecap="round")
            out += el("circle", cx=ring[0], cy=ring[1], r=ring_r, fill="none", stroke=color,
                      stroke_width=4.5 + grow)
        return out

    out = half((50, 4), (17, 50))
    out += half((14, 4), (47, 50))
    out += el("circle", cx=pivot[0], cy=pivot[1], r=2.6, fill=light("grey"), stroke=dark("grey"),
              stroke_width=1.5)
    return out


def help_():
    out = el("circle", cx=32, cy=32, r=27, **shaded("blue"))
    out += el("text", "?", x=32, y=47, text_anchor="middle", font_family="DejaVu Sans",
              font_weight="bold", font_size=42, fill=WHITE)
    return out


def settings():
    cx, cy, outer, root, teeth = 32, 32, 28, 21, 8
    step = 360 / teeth
    d = ""
    for i in range(teeth):
        a = i * step
        tooth = [polar(cx, cy, root, a - 13), polar(cx, cy, outer, a - 8),
                 polar(cx, cy, outer, a + 8), polar(cx, cy, root, a + 13)]
        gap_end = polar(cx, cy, root, a + step - 13)
        d += ("M" if i == 0 else "L") + f"{tooth[0][0]:.2f},{tooth[0][1]:.2f} "
        d += " ".join(f"L{x:.2f},{y:.2f}" for x, y in tooth[1:])
        d += f" A{root},{root} 0 0 1 {gap_end[0]:.2f},{gap_end[1]:.2f} "
    hole = 8
    d += (f"Z M{cx + hole},{cy} A{hole},{hole} 0 1 0 {cx - hole},{cy} "
          f"A{hole},{hole} 0 1 0 {cx + hole},{cy} Z")
    out = el("path", d=d, fill_rule="evenodd", **shaded("grey"))
    out += el("circle", cx=cx, cy=cy, r=14, fill="none", stroke=dark("grey"), stroke_width=1.5)
    return out


def nimbrel():
    """The application mark on 128 units: a globe with a ring in orbit round it."""
    tilt = "translate(64 66) rotate(-24)"
    # The whole ring goes behind the globe, then the same ring again on top, clipped to its
    # front half, so the two meet without a seam.
    ring = el("g", el("ellipse", rx=60, ry=19, stroke=dark("yellow"), stroke_width=10)
              + el("ellipse", rx=60, ry=19, stroke=mid("yellow"), stroke_width=5),
              transform=tilt, fill="none")
    out = el("clipPath", el("rect", x=-70, y=0, width=140, height=30, transform=tilt),
             id="front")
    out += ring
    out += el("circle", cx=64, cy=64, r=47, fill="url(#globe)", stroke=dark("blue"),
              stroke_width=4)
    grid = dict(fill="none", stroke=WHITE, stroke_opacity=0.6, stroke_width=3)
    out += el("ellipse", cx=64, cy=64, rx=20, ry=45, **grid)
    out += el("line", x1=64, y1=19, x2=64, y2=109, **grid)
    out += el("line", x1=19, y1=64, x2=109, y2=64, **grid)
    out += el("path", d="M26,40 Q64,52 102,40 M26,88 Q64,76 102,88", **grid)
    out += el("g", ring, clip_path="url(#front)")
    return out


BANNERS = {
    "banner-webkitgtk": ("Powered by", "WebKitGTK"),
    "banner-gtk": ("Built with", "GTK"),
}


def banner(width, height, lead, name):
    """A status-strip banner drawn at 1:1: the text centred on white.

    A whole-pixel baseline and a hinted bold face keep the small text sharp.
    """
    words = el("tspan", f"{lead} ", fill="#555c64") + el("tspan", name, fill=dark("blue"))
    return el("rect", width=width, height=height, fill=WHITE) + el(
        "text", words, x=width // 2, y=height // 2 + 5, text_anchor="middle",
        font_family="DejaVu Sans", font_weight="bold", font_size=12, **{"xml:space": "preserve"})


DRAWINGS = {
    "new-window": new_window,
    "back": back,
    "forward": forward,
    "stop": stop,
    "refresh": refresh,
    "home": home,
    "favorites": favorites,
    "clear-history": clear_history,
    "save": save,
    "popups": popups,
    "print": print_,
    "copy": copy,
    "cut": cut,
    "help": help_,
    "settings": settings,
}


def main(argv):
    if len(argv) != 4:
        sys.exit("usage: draw.py NAME WIDTH HEIGHT")
    name, width, height = argv[1], int(argv[2]), int(argv[3])
    if name == "nimbrel":
        viewbox, body = "0 0 128 128", nimbrel()
    elif name in BANNERS:
        viewbox, body = f"0 0 {width} {height}", banner(width, height, *BANNERS[name])
    elif name in DRAWINGS:
        viewbox, body = "0 0 64 64", DRAWINGS[name]()
    else:
        sys.exit(f"draw.py: no drawing named {name}")
    # The default preserveAspectRatio (xMidYMid meet) centres a square drawing in a
    # non-square canvas.
    svg = el("svg", gradient_defs(body) + body, xmlns="http://www.w3.org/2000/svg",
             width=width, height=height, viewBox=viewbox)
    sys.stdout.write(svg + "\n")


if __name__ == "__main__":
    main(sys.argv)

#!/usr/bin/python3
"""Writes the six posture illustrations pose_00.svg .. pose_25.svg.

Each is a side view of head and shoulders facing right; the neck leans forward from the base of the neck by the
number's degrees (0, 5, 10, 15, 20, 25), against a dashed upright line and an arc that marks the lean. Colours are
the interface's stone and sand palette; the background is transparent so the picture sits on any surface.

Run from anywhere: /usr/bin/python3 scripts/make-pose-images.py
"""
import math
import os

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "OstrelPosture", "Resources", "images"))

STONE_600 = "#6e6350"
STONE_700 = "#55493a"
STONE_800 = "#3b3227"
SAND_300 = "#d6c9ac"
SAND_400 = "#b3a68a"

WIDTH, HEIGHT = 120, 136
PIVOT = (52.0, 98.0)  # base of the neck
NECK_LENGTH = 30.0
HEAD_OFFSET = 50.0  # from the pivot to the head's centre along the neck
HEAD_RX, HEAD_RY = 21.0, 25.0


def n(value):
    """A coordinate with at most two decimals and no trailing zeros."""
    text = f"{value:.2f}".rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def along(angle_deg, distance):
    """The point `distance` up the neck axis leaning forward (to the right) by `angle_deg`."""
    a = math.radians(angle_deg)
    return PIVOT[0] + distance * math.sin(a), PIVOT[1] - distance * math.cos(a)


def pose_svg(angle):
    px, py = PIVOT
    hx, hy = along(angle, HEAD_OFFSET)
    rot = f"rotate({n(angle)} {n(hx)} {n(hy)})"
    neck_rot = f"rotate({n(angle)} {n(px)} {n(py)})"
    parts = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" viewBox="0 0 {WIDTH} {HEIGHT}">',
        f"<title>Neck leaning forward {angle} degrees</title>",
        # Upright reference through the base of the neck.
        f'<line x1="{n(px)}" y1="{n(py)}" x2="{n(px)}" y2="6" stroke="{SAND_300}" stroke-width="1.5" '
        f'stroke-dasharray="3 4" stroke-linecap="round"/>',
    ]
    if angle > 0:
        r = 86.0
        ex, ey = along(angle, r)
        parts.append(
            f'<path d="M{n(px)} {n(py - r)} A{n(r)} {n(r)} 0 0 1 {n(ex)} {n(ey)}" fill="none" stroke="{SAND_400}" '
            f'stroke-width="2" stroke-linecap="round"/>'
        )
    # Shoulders and upper back: a rounded mound cut by the bottom edge, the back on the left.
    parts.append(
        f'<path d="M14 {HEIGHT} C14 116 26 100 46 97 L66 97 C88 99 100 114 102 {HEIGHT} Z" fill="{STONE_700}"/>'
    )
    # Neck, turned about its base.
    parts.append(
        f'<rect x="{n(px - 8)}" y="{n(py - NECK_LENGTH - 6)}" width="16" height="{n(NECK_LENGTH + 10)}" rx="7" '
        f'fill="{STONE_600}" transform="{neck_rot}"/>'
    )
    # Head with nose and ear, turned with the neck.
    parts.append(f'<g transform="{rot}">')
    parts.append(
        f'<ellipse cx="{n(hx)}" cy="{n(hy)}" rx="{n(HEAD_RX)}" ry="{n(HEAD_RY)}" fill="{STONE_800}"/>'
    )
    parts.append(f'<ellipse cx="{n(hx + HEAD_RX - 1)}" cy="{n(hy + 4)}" rx="4" ry="5" fill="{STONE_800}"/>')
    parts.append(f'<ellipse cx="{n(hx - 3)}" cy="{n(hy + 2)}" rx="4" ry="6" fill="{SAND_400}"/>')
    parts.append("</g>")
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def main():
    os.makedirs(OUT, exist_ok=True)
    for angle in range(0, 30, 5):
        path = os.path.join(OUT, f"pose_{angle:02d}.svg")
        with open(path, "w", encoding="utf-8") as f:
            f.write(pose_svg(angle))
        print(path)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the main menu's character (content/templates/menu_character.json) and the materials of
what it can wear (content/materials/cosmetics/): the seated worker of templates/worker.json with a
slot for every shop item: each watch on the right wrist and each ring on the right hand as an object
that shows while the item is worn, each suit as the cloth of the body (and, for jackets, a shirt
front and a tie), and one particle burst per category for the moment an item is put on.

Run it again after adding an item to the shop; the output is deterministic."""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content")

# name: colour (the art direction's palette and the shop pictures' colours).
MATERIALS = {
    "plastic_black": "#3A3646", "white": "#FFFFFF", "coral": "#FF7A59", "silver": "#C9CED6",
    "steel": "#9AA3AE", "gold": "#FFC54D", "gold_dark": "#E0A233", "copper": "#D9895B",
    "blue": "#4C6FFF", "screen_dark": "#1B1826", "green": "#3DBE8B", "ruby": "#E8505B",
    "diamond": "#BFE6FF", "cream": "#FFF6E0", "suit_navy": "#34407A", "suit_grey": "#8A8796",
    "suit_tux": "#23202C", "ink": "#2E2A3A",
}

# Watch: band, rim, dial, smart (a square face with a display).
WATCHES = [("watch_plastic", "plastic_black", "plastic_black", "white", False),
           ("watch_sport", "coral", "ink", "white", False),
           ("watch_steel", "silver", "steel", "blue", False),
           ("watch_gold", "gold", "gold_dark", "cream", False),
           ("watch_smart", "ink", "plastic_black", "screen_dark", True)]
# Suit: cloth material, tie material (None: no jacket), bow tie.
SUITS = [("suit_shirt", "materials/shirt_purple", None, False),
         ("suit_polo", "materials/shirt_teal", None, False),
         ("suit_navy", "materials/cosmetics/suit_navy", "coral", False),
         ("suit_grey", "materials/cosmetics/suit_grey", "blue", False),
         ("suit_tux", "materials/cosmetics/suit_tux", "suit_tux", True)]
# Ring: band, gem (None: none), gem size.
RINGS = [("ring_band", "silver", None, 0), ("ring_copper", "copper", None, 0), ("ring_gold", "gold", None, 0),
         ("ring_ruby", "gold", "ruby", 0.05), ("ring_diamond", "silver", "diamond", 0.065)]


def mat(name):
    return {"asset": "materials/cosmetics/" + name}


def item(name):
    return {"asset": "economy/items/" + name}


def part(name, mesh, material, position, scale, rotation=None):
    transform = {"position": position, "scale": scale}
    if rotation:
        transform["rotation"] = rotation
    return {"name": name, "transform": transform,
            "components": [{"type": "MeshRenderer", "mesh": mesh, "material": material}]}


def worn(name, item_name, position, children):
    # Authored active: a CosmeticsObject wakes at load and then shows only while its item is worn.
    return {"name": name, "transform": {"position": position},
            "components": [{"type": "CosmeticsObject", "item": item(item_name)}], "children": children}


def watch(name, band, rim, dial, smart):
    children = [part("Band", "Cube", mat(band), [0, 0, 0], [0.155, 0.15, 0.06])]
    if smart:
        children += [part("Case", "Cube", mat(rim), [0, 0.08, 0], [0.1, 0.03, 0.11]),
                     part("Screen", "Cube", mat(dial), [0, 0.096, 0], [0.082, 0.01, 0.09]),
                     part("Display", "Cube", mat("green"), [0, 0.102, 0.012], [0.05, 0.006, 0.016])]
    else:
        children += [part("Case", "Cylinder", mat(rim), [0, 0.08, 0], [0.11, 0.016, 0.11]),
                     part("Dial", "Cylinder", mat(dial), [0, 0.092, 0], [0.086, 0.008, 0.086]),
                     part("Hand", "Cube", mat("ink"), [0, 0.1, 0.012], [0.008, 0.004, 0.03])]
    return worn(name.replace("_", " ").title(), name, [0, 0, 0.2], children)


def ring(name, band, gem, size):
    children = [part("Band", "Cylinder", mat(band), [0, 0, 0], [0.15, 0.014, 0.15], [90, 0, 0])]
    if gem:
        children += [part("Setting", "Cylinder", mat(band), [0, 0.07, 0], [0.04, 0.012, 0.04]),
                     part("Gem", "Sphere", mat(gem), [0, 0.07 + size / 2, 0], [size, size, size])]
    return worn(name.replace("_", " ").title(), name, [0, 0, 0.3], children)


def jacket_parts(name, tie, bow):
    parts = [part("Shirt Front", "Cube", mat("white"), [0, 0.42, 0.2], [0.14, 0.3, 0.03])]
    if bow:
        parts += [part("Bow L", "Cube", mat(tie), [-0.035, 0.53, 0.222], [0.05, 0.04, 0.02], [0, 0, 20]),
                  part("Bow R", "Cube", mat(tie), [0.035, 0.53, 0.222], [0.05, 0.04, 0.02], [0, 0, -20])]
    else:
        parts += [part("Tie", "Cube", mat(tie), [0, 0.4, 0.222], [0.05, 0.26, 0.02])]
    return worn(name.replace("_", " ").title() + " Front", name, [0, 0, 0], parts)


def sparkle(name, category, position, colours):
    return {"name": name, "transform": {"position": position},
            "components": [
                {"type": "ParticleSystem", "playOnAwake": False, "randomSeed": len(name), "startColor": colours,
                 "duration": 0.8, "loop": False, "rateOverTime": 0, "bursts": [{"time": 0, "count": 28}],
                 "startLifetime": [0.45, 0.8], "startSpeed": [0.8, 1.8], "startSize": [0.03, 0.06],
                 "gravityModifier": 0.15, "shapeAngle": 70, "shapeRadius": 0.06, "startRotation": [0, 360],
                 "sizeOverLifetime": [[0, 1], [0.7, 1], [1, 0]]},
                {"type": "CosmeticsEquipFeedbackView", "category": {"asset": "economy/categories/" + category},
                 "particle": {"ref": "Worker/" + path_of[name], "component": "ParticleSystem"}}]}


path_of = {"Watch Sparkle": "Body/ArmR/Watch Sparkle", "Ring Sparkle": "Body/ArmR/Ring Sparkle",
           "Suit Sparkle": "Body/Suit Sparkle"}


def suit_materials():
    return [{"type": "CosmeticsMaterial", "item": item(name), "material": {"asset": cloth}}
            for name, cloth, _, _ in SUITS]


def body_part(name, mesh, position, scale):
    return {"name": name, "transform": {"position": position, "scale": scale},
            "components": [{"type": "MeshRenderer", "mesh": mesh, "material": {"asset": "materials/shirt_purple"}},
                           {"type": "MeshCollider"}] + suit_materials()}


def skin_part(name, mesh, position, scale, material="materials/skin_1"):
    return {"name": name, "transform": {"position": position, "scale": scale},
            "components": [{"type": "MeshRenderer", "mesh": mesh, "material": {"asset": material}},
                           {"type": "MeshCollider"}]}


def character():
    arm_l = {"name": "ArmL", "transform": {"position": [-0.3, 0.44, 0.22]},
             "children": [body_part("Sleeve", "Cube", [0, 0, 0], [0.13, 0.13, 0.46]),
                          skin_part("Hand", "Sphere", [0, 0, 0.26], [0.13, 0.12, 0.13])]}
    arm_r = {"name": "ArmR", "transform": {"position": [0.3, 0.44, 0.22]},
             "children": [body_part("Sleeve", "Cube", [0, 0, 0], [0.13, 0.13, 0.46]),
                          skin_part("Hand", "Sphere", [0, 0, 0.26], [0.13, 0.12, 0.13])]
             + [watch(*w) for w in WATCHES] + [ring(*r) for r in RINGS]
             + [sparkle("Watch Sparkle", "Watches", [0, 0.1, 0.2], ["#FFC54D", "#FFFFFF"]),
                sparkle("Ring Sparkle", "Rings", [0, 0.08, 0.3], ["#FFC54D", "#BFE6FF"])]}
    head = {"name": "Head", "transform": {"position": [0, 0.9, 0.02]},
            "children": [skin_part("Face", "Sphere", [0, 0, 0], [0.4, 0.42, 0.4]),
                         skin_part("Hair", "Sphere", [0, 0.08, -0.04], [0.42, 0.3, 0.4], "materials/hair")]}
    body = {"name": "Body", "transform": {"position": [0, 0.5, 0]},
            "children": [body_part("Torso", "Cylinder", [0, 0.3, 0], [0.56, 0.32, 0.42]),
                         body_part("Shoulders", "Sphere", [0, 0.62, 0], [0.56, 0.22, 0.42]), head, arm_l, arm_r]
            + [jacket_parts(name, tie, bow) for name, _, tie, bow in SUITS if tie]
            + [sparkle("Suit Sparkle", "Suits", [0, 0.45, 0.25], ["#FFC54D", "#4C6FFF"])]}
    legs = skin_part("Legs", "Cube", [0, 0.47, 0.2], [0.5, 0.14, 0.4], "materials/chair_dark")
    return {"object": {"name": "Worker", "components": [{"type": "Animator", "controller": {"asset": "anim/hand"}}],
                       "children": [body, legs]}}


def dump(value, indent=0, width=110):
    # A value that fits on its line is written on it; otherwise one member or element a line.
    flat = json.dumps(value, separators=(", ", ": "))
    if len(flat) + indent <= width or not isinstance(value, (dict, list)) or not value:
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, dict):
        body = ",\n".join(pad + json.dumps(k) + ": " + dump(v, indent + 2, width) for k, v in value.items())
        return "{\n" + body + "\n" + " " * indent + "}"
    body = ",\n".join(pad + dump(v, indent + 2, width) for v in value)
    return "[\n" + body + "\n" + " " * indent + "]"


def main():
    os.makedirs(os.path.join(ROOT, "materials", "cosmetics"), exist_ok=True)
    for name, colour in MATERIALS.items():
        with open(os.path.join(ROOT, "materials", "cosmetics", name + ".json"), "w") as f:
            f.write('{ "type": "Material", "shader": "Lit", "colors": { "_Color0": "%s" } }\n' % colour)
    with open(os.path.join(ROOT, "templates", "menu_character.json"), "w") as f:
        f.write("// The main menu's character, written by tools/content/menu_character.py (run it again after\n"
                "// adding a shop item): the seated worker with what the shop sells on it, each shown while worn.\n")
        f.write(dump(character()) + "\n")


if __name__ == "__main__":
    main()

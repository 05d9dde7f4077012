/*
 * Holds two complete HUD scenes as text inside the program and hands one out by its short name.
 * Each scene first lists its named params with starting values, ranges and notes, then a tree of
 * elements that refer to those params by name through texture patterns, tints, show_if conditions,
 * drivers, number values or repeat counts. A lookup compares the name and returns a view of the
 * matching text, with no parsing, copying or shared mutable state. Because the links between
 * params and elements are plain strings, the C++ compiler doesn't check them, so renaming a param
 * means changing every reference in the same scene.
 */
#include "zvk_hud/built_in.hpp"

namespace zvk_hud {

namespace {

// Scene files as Scene::to_ron writes them, so that reading and writing
// one back gives the same bytes.

constexpr std::string_view match_scene = R"hud(#![enable(unwrap_variant_newtypes)]
(
    design: (640.0, 480.0),
    scale: ShortestSide,
    params: [
        (
            name: "power.left",
            value: Scalar(0.35),
            range: (0.0, 1.0),
            note: "The home team's power (its bar's fill)",
        ),
        (
            name: "power.right",
            value: Scalar(0.25),
            range: (0.0, 1.0),
            note: "The away team's power",
        ),
        (
            name: "seeker_game",
            value: Flag(false),
            range: (0.0, 1.0),
            note: "Whether the Seeker game is on (the bars met)",
        ),
        (
            name: "score.left",
            value: Scalar(40.0),
            range: (0.0, 999.0),
            note: "The home team's score",
        ),
        (
            name: "score.right",
            value: Scalar(10.0),
            range: (0.0, 999.0),
            note: "The away team's score",
        ),
        (
            name: "team.left",
            value: Text("England"),
            range: (0.0, 1.0),
            hint: Team,
            note: "The home team's folder (teams/<folder>)",
        ),
        (
            name: "team.right",
            value: Text("France"),
            range: (0.0, 1.0),
            hint: Team,
            note: "The away team's folder",
        ),
        (
            name: "colour.left",
            value: Colour(1.0, 1.0, 1.0, 1.0),
            range: (0.0, 1.0),
            hint: TeamColour("team.left"),
            note: "The home team's colour, from its bar",
        ),
        (
            name: "colour.right",
            value: Colour(1.0, 1.0, 1.0, 1.0),
            range: (0.0, 1.0),
            hint: TeamColour("team.right"),
            note: "The away team's colour",
        ),
        (
            name: "cards.left",
            value: Flag(true),
            range: (0.0, 1.0),
            note: "Whether the home team's moves show (a human team, outside the Seeker game)",
        ),
        (
            name: "cards.right",
            value: Flag(false),
            range: (0.0, 1.0),
            note: "Whether the away team's moves show",
        ),
        (
            name: "card.left.0",
            value: Text("dodge_button_active"),
            range: (0.0, 1.0),
            hint: Texture,
            note: "The home dodge's card: lit when ready, else STO_buttons_empty",
        ),
        (
            name: "card.left.1",
            value: Text("STO_buttons_empty"),
            range: (0.0, 1.0),
            hint: Texture,
            note: "The home Rammet move's card (rammet_button_active when ready)",
        ),
        (
            name: "card.left.2",
            value: Text("STO_buttons_empty"),
            range: (0.0, 1.0),
            hint: Texture,
            note: "The home special move's card (specialmove_button_active when ready)",
        ),
        (
            name: "card.right.0",
            value: Text("STO_buttons_empty"),
            range: (0.0, 1.0),
            hint: Texture,
            note: "The away dodge's card",
        ),
        (
            name: "card.right.1",
            value: Text("STO_buttons_empty"),
            range: (0.0, 1.0),
            hint: Texture,
            note: "The away Rammet move's card",
        ),
        (
            name: "card.right.2",
            value: Text("STO_buttons_empty"),
            range: (0.0, 1.0),
            hint: Texture,
            note: "The away special move's card",
        ),
        (
            name: "race",
            value: Flag(false),
            range: (0.0, 1.0),
            note: "Whether the Seeker race is on (the seekers' gauges show)",
        ),
        (
            name: "seeker.left.level",
            value: Scalar(0.6),
            range: (0.0, 1.0),
            note: "The home seeker's boost",
        ),
        (
            name: "seeker.left.bar",
            value: Text("seeker_power_bar_green"),
            range: (0.0, 1.0),
            hint: Texture,
            note: "Its gauge's fill: seeker_power_bar_green, or _red below the minimum boost",
        ),
        (
            name: "seeker.right.level",
            value: Scalar(0.4),
            range: (0.0, 1.0),
            note: "The away seeker's boost",
        ),
        (
            name: "seeker.right.bar",
            value: Text("seeker_power_bar_red"),
            range: (0.0, 1.0),
            hint: Texture,
            note: "Its gauge's fill",
        ),
        (
            name: "seeker.appear",
            value: Scalar(1.0),
            range: (0.0, 1.0),
            note: "The Seeker game's start: the power bars draw back as the gauges grow in (0 to 1)",
        ),
        (
            name: "seeker.glow",
            value: Scalar(1.0),
            range: (0.0, 1.0),
            note: "The bar tips' glows, fading once the bars are back",
        ),
    ],
    elements: [
        (
            name: "Top bar",
            kind: Group,
            anchors: (
                min: (0.5, 0.0),
                max: (0.5, 0.0),
            ),
            position: (0.0, 0.0),
            size: (640.0, 120.0),
            alignment: (0.5, 0.0),
            layer: 52,
            children: [
                (
                    name: "Home",
                    kind: Group,
                    anchors: (
                        min: (0.0, 0.0),
                        max: (1.0, 1.0),
                    ),
                    position: (0.0, 0.0),
                    size: (0.0, 0.0),
                    layer: 52,
                    children: [
                        (
                            name: "Box fill",
                            kind: Image(
                                texture: "topbar_white_alpha",
                                uv: (0.0, 0.0, 0.5546875, 0.671875),
                                fill: 1.0,
                                crop: true,
                            ),
                            anchors: (
                                min: (0.0, 0.0),
                                max: (0.0, 0.0),
                            ),
                            position: (64.4, 47.2),
                            size: (113.1, 38.9),
                            layer: 50,
                            tint: "colour.left",
                        ),
                        (
                            name: "Box frame",
                            kind: Image(
                                texture: "topbar",
                                uv: (0.0, 0.0, 0.25, 0.78125),
                                fill: 1.0,
                                crop: true,
                            ),
                            anchors: (
                                min: (0.0, 0.0),
                                max: (0.0, 0.0),
                            ),
                            position: (64.4, 47.2),
                            size: (113.1, 38.9),
                            layer: 52,
                        ),
                        (
                            name: "Track",
                            kind: Group,
                            anchors: (
                                min: (0.0, 0.0),
                                max: (0.0, 0.0),
                            ),
                            position: (177.5, 55.6),
                            size: (226.78125, 18.6),
                            layer: 51,
                            children: [
                                (
                                    name: "Bar",
                                    kind: Image(
                                        texture: "teams/{team.left}/ZVK_GUI_WhisketBar",
                                        uv: (0.0, 0.0, 0.7421875, 0.75),
                                        fill: 0.0,
                                        crop: true,
                                    ),
                                    anchors: (
                                        min: (0.0, 0.0),
                                        max: (1.0, 1.0),
                                    ),
                                    position: (0.0, 0.0),
                                    size: (0.0, 0.0),
                                    layer: 51,
                                    drivers: [
                                        (
                                            value: "power.left",
                                            property: Fill,
                                            keys: [
                                                (0.0, 0.0),
                                                (1.0, 1.0),
                                            ],
                                        ),
                                    ],
                                ),
                                (
                                    name: "Whisket half",
                                    kind: Image(
                                        texture: "ZVK_GUI_WhisketLeft",
                                        uv: (0.0, 0.0, 1.0, 1.0),
                                        fill: 1.0,
                                        crop: true,
                                    ),
                                    anchors: (
                                        min: (0.0, 0.0),
                                        max: (0.0, 0.0),
                                    ),
                                    position: (-5.821875, -16.7),
                                    size: (41.4, 52.0),
                                    layer: 54,
                                    show_if: "!seeker_game",
                                    drivers: [
                                        (
                                            value: "power.left",
                                            property: AnchorX,
                                            keys: [
                                                (0.0, 0.0),
                                                (1.0, 1.0),
                                            ],
                                        ),
                                    ],
                                ),
                                (
                                    name: "Whisket glow",
                                    kind: Image(
                                        texture: "whisket_glow",
                                        uv: (0.0, 0.0, 1.0, 1.0),
                                        fill: 1.0,
                                        crop: true,
                                    ),
                                    anchors: (
                                        min: (0.0, 0.0),
                                        max: (0.0, 0.0),
                                    ),
                                    position: (-22.890625, -42.7),
                                    size: (104.0, 104.0),
                                    layer: 53,
                                    show_if: "seeker_game",
                                    drivers: [
                                        (
                                            value: "power.left",
                                            property: AnchorX,
                                            keys: [
                                                (0.0, 0.0),
                                                (1.0, 1.0),
                                            ],
                                        ),
                                        (
                                            value: "seeker.glow",
                                            property: Opacity,
                                            keys: [
                                                (0.0, -1.0),
                                                (1.0, 0.0),
                                            ],
                                        ),
                                    ],
                                ),
                            ],
                        ),
                        (
                            name: "Score",
                            kind: Number(
                                value: "score.left",
                                digits: 3,
                                numerals: "ZVK_GUI_Numerals{d}_execversion",
                                glyph: (44.7, 40.9),
                                step: 34.3,
                                justify: 0.5,
                            ),
                            anchors: (
                                min: (0.0, 0.0),
                                max: (0.0, 0.0),
                            ),
                            position: (64.4, 44.35),
                            size: (113.1, 40.9),
                            layer: 54,
                        ),
                        (
                            name: "Moves",
                            kind: Group,
                            anchors: (
                                min: (0.0, 0.0),
                                max: (0.0, 0.0),
                            ),
                            position: (64.4, 90.1),
                            size: (92.0, 28.0),
                            layer: 54,
                            show_if: "cards.left",
                            children: [
                                (
                                    name: "Dodge",
                                    kind: Image(
                                        texture: "{card.left.0}",
                                        uv: (0.0, 0.0, 1.0, 1.0),
                                        fill: 1.0,
                                        crop: true,
                                    ),
                                    anchors: (
                                        min: (0.0, 0.0),
                                        max: (0.0, 0.0),
                                    ),
                                    position: (0.0, 0.0),
                                    size: (28.0, 28.0),
                                    layer: 54,
                                ),
                                (
                                    name: "Rammet",
                                    kind: Image(
                                        texture: "{card.left.1}",
                                        uv: (0.0, 0.0, 1.0, 1.0),
                                        fill: 1.0,
                                        crop: true,
                                    ),
                                    anchors: (
                                        min: (0.0, 0.0),
                                        max: (0.0, 0.0),
                                    ),
                                    position: (32.0, 0.0),
                                    size: (28.0, 28.0),
                                    layer: 54,
                                ),
                                (
                                    name: "Special",
                                    kind: Image(
                                        texture: "{card.left.2}",
                                        uv: (0.0, 0.0, 1.0, 1.0),
                                        fill: 1.0,
                                        crop: true,
                                    ),
                                    anchors: (
                                        min: (0.0, 0.0),
                                        max: (0.0, 0.0),
                                    ),
                                    position: (64.0, 0.0),
                                    size: (28.0, 28.0),
                                    layer: 54,
                                ),
                            ],
                        ),
                    ],
                ),
                (
                    name: "Away",
                    kind: Group,
                    anchors: (
                        min: (0.0, 0.0),
                        max: (1.0, 1.0),
                    ),
                    position: (0.0, 0.0),
                    size: (0.0, 0.0),
                    scale: (-1.0, 1.0),
                    layer: 52,
                    children: [
                        (
                            name: "Box fill",
                            kind: Image(
                                texture: "topbar_white_alpha",
                                uv: (0.0, 0.0, 0.5546875, 0.671875),
                                fill: 1.0,
                                crop: true,
                            ),
                            anchors: (
                                min: (0.0, 0.0),
                                max: (0.0, 0.0),
                            ),
                            position: (64.4, 47.2),
                            size: (113.1, 38.9),
                            layer: 50,
                            tint: "colour.right",
                        ),
                        (
                            name: "Box frame",
                            kind: Image(
                                texture: "topbar",
                                uv: (0.0, 0.0, 0.25, 0.78125),
                                fill: 1.0,
                                crop: true,
                            ),
                            anchors: (
                                min: (0.0, 0.0),
                                max: (0.0, 0.0),
                            ),
                            position: (64.4, 47.2),
                            size: (113.1, 38.9),
                            layer: 52,
                        ),
                        (
                            name: "Track",
                            kind: Group,
                            anchors: (
                                min: (0.0, 0.0),
                                max: (0.0, 0.0),
                            ),
                            position: (177.5, 55.6),
                            size: (226.78125, 18.6),
                            layer: 51,
                            children: [
                                (
                                    name: "Bar",
                                    kind: Image(
                                        texture: "teams/{team.right}/ZVK_GUI_WhisketBar",
                                        uv: (0.0, 0.0, 0.7421875, 0.75),
                                        fill: 0.0,
                                        crop: true,
                                    ),
                                    anchors: (
                                        min: (0.0, 0.0),
                                        max: (1.0, 1.0),
                                    ),
                                    position: (0.0, 0.0),
                                    size: (0.0, 0.0),
                                    layer: 51,
                                    drivers: [
                                        (
                                            value: "power.right",
                                            property: Fill,
                                            keys: [
                                                (0.0, 0.0),
                                                (1.0, 1.0),
                                            ],
                                        ),
                                    ],
                                ),
                                (
                                    name: "Whisket half",
                                    kind: Image(
                                        texture: "ZVK_GUI_WhisketRight",
                                        uv: (0.0, 0.0, 1.0, 1.0),
                                        flip: (true, false),
                                        fill: 1.0,
                                        crop: true,
                                    ),
                                    anchors: (
                                        min: (0.0, 0.0),
                                        max: (0.0, 0.0),
                                    ),
                                    position: (-8.409375, -16.7),
                                    size: (41.4, 52.0),
                                    layer: 54,
                                    show_if: "!seeker_game",
                                    drivers: [
                                        (
                                            value: "power.right",
                                            property: AnchorX,
                                            keys: [
                                                (0.0, 0.0),
                                                (1.0, 1.0),
                                            ],
                                        ),
                                    ],
                                ),
                                (
                                    name: "Whisket glow",
                                    kind: Image(
                                        texture: "whisket_glow",
                                        uv: (0.0, 0.0, 1.0, 1.0),
                                        fill: 1.0,
                                        crop: true,
                                    ),
                                    anchors: (
                                        min: (0.0, 0.0),
                                        max: (0.0, 0.0),
                                    ),
                                    position: (-22.890625, -42.7),
                                    size: (104.0, 104.0),
                                    layer: 53,
                                    show_if: "seeker_game",
                                    drivers: [
                                        (
                                            value: "power.right",
                                            property: AnchorX,
                                            keys: [
                                                (0.0, 0.0),
                                                (1.0, 1.0),
                                            ],
                                        ),
                                        (
                                            value: "seeker.glow",
                                            property: Opacity,
                                            keys: [
                                                (0.0, -1.0),
                                                (1.0, 0.0),
                                            ],
                                        ),
                                    ],
                                ),
                            ],
                        ),
                        (
                            name: "Score",
                            kind: Number(
                                value: "score.right",
                                digits: 3,
                                numerals: "ZVK_GUI_Numerals{d}_execversion",
                                glyph: (44.7, 40.9),
                                step: 34.3,
                                justify: 0.5,
                            ),
                            anchors: (
                                min: (0.0, 0.0),
                                max: (0.0, 0.0),
                            ),
                            position: (64.4, 44.35),
                            size: (113.1, 40.9),
                            layer: 54,
                        ),
                        (
                            name: "Moves",
                            kind: Group,
                            anchors: (
                                min: (0.0, 0.0),
                                max: (0.0, 0.0),
                            ),
                            position: (64.4, 90.1),
                            size: (92.0, 28.0),
                            layer: 54,
                            show_if: "cards.right",
                            children: [
                                (
                                    name: "Special",
                                    kind: Image(
                                        texture: "{card.right.2}",
                                        uv: (0.0, 0.0, 1.0, 1.0),
                                        flip: (true, false),
                                        fill: 1.0,
                                        crop: true,
                                    ),
                                    anchors: (
                                        min: (0.0, 0.0),
                                        max: (0.0, 0.0),
                                    ),
                                    position: (0.0, 0.0),
                                    size: (28.0, 28.0),
                                    layer: 54,
                                ),
                                (
                                    name: "Rammet",
                                    kind: Image(
                                        texture: "{card.right.1}",
                                        uv: (0.0, 0.0, 1.0, 1.0),
                                        flip: (true, false),
                                        fill: 1.0,
                                        crop: true,
                                    ),
                                    anchors: (
                                        min: (0.0, 0.0),
                                        max: (0.0, 0.0),
                                    ),
                                    position: (32.0, 0.0),
                                    size: (28.0, 28.0),
                                    layer: 54,
                                ),
                                (
                                    name: "Dodge",
                                    kind: Image(
                                        texture: "{card.right.0}",
                                        uv: (0.0, 0.0, 1.0, 1.0),
                                        flip: (true, false),
                                        fill: 1.0,
                                        crop: true,
                                    ),
                                    anchors: (
                                        min: (0.0, 0.0),
                                        max: (0.0, 0.0),
                                    ),
                                    position: (64.0, 0.0),
                                    size: (28.0, 28.0),
                                    layer: 54,
                                ),
                            ],
                        ),
                    ],
                ),
            ],
        ),
        (
            name: "Home gauge",
            kind: Group,
            anchors: (
                min: (0.0, 0.5),
                max: (0.0, 0.5),
            ),
            position: (16.0, 6.0),
            size: (48.0, 192.0),
            alignment: (0.0, 0.5),
            pivot: (0.5, 1.0),
            layer: 53,
            show_if: "race",
            drivers: [
                (
                    value: "seeker.appear",
                    property: ScaleY,
                    keys: [
                        (0.0, -1.0),
                        (1.0, 0.0),
                    ],
                ),
                (
                    value: "seeker.appear",
                    property: Opacity,
                    keys: [
                        (0.0, -1.0),
                        (1.0, 0.0),
                    ],
                ),
            ],
            children: [
                (
                    name: "Frame",
                    kind: Image(
                        texture: "seeker_power_indicator",
                        uv: (0.0, 0.0, 1.0, 1.0),
                        fill: 1.0,
                        crop: true,
                    ),
                    anchors: (
                        min: (0.0, 0.0),
                        max: (0.0, 0.0),
                    ),
                    position: (0.0, 0.0),
                    size: (48.0, 192.0),
                    layer: 53,
                ),
                (
                    name: "Level",
                    kind: Image(
                        texture: "{seeker.left.bar}",
                        uv: (0.0, 0.0, 1.0, 1.0),
                        fill: 0.0,
                        fill_from: Bottom,
                        crop: false,
                    ),
                    anchors: (
                        min: (0.0, 0.0),
                        max: (0.0, 0.0),
                    ),
                    position: (12.0, 3.0),
                    size: (13.5, 120.0),
                    layer: 54,
                    drivers: [
                        (
                            value: "seeker.left.level",
                            property: Fill,
                            keys: [
                                (0.0, 0.0),
                                (1.0, 1.0),
                            ],
                        ),
                    ],
                ),
            ],
        ),
        (
            name: "Away gauge",
            kind: Group,
            anchors: (
                min: (1.0, 0.5),
                max: (1.0, 0.5),
            ),
            position: (-16.0, 6.0),
            size: (48.0, 192.0),
            alignment: (1.0, 0.5),
            pivot: (0.5, 1.0),
            layer: 53,
            show_if: "race",
            drivers: [
                (
                    value: "seeker.appear",
                    property: ScaleY,
                    keys: [
                        (0.0, -1.0),
                        (1.0, 0.0),
                    ],
                ),
                (
                    value: "seeker.appear",
                    property: Opacity,
                    keys: [
                        (0.0, -1.0),
                        (1.0, 0.0),
                    ],
                ),
            ],
            children: [
                (
                    name: "Frame",
                    kind: Image(
                        texture: "seeker_power_indicator",
                        uv: (0.0, 0.0, 1.0, 1.0),
                        fill: 1.0,
                        crop: true,
                    ),
                    anchors: (
                        min: (0.0, 0.0),
                        max: (0.0, 0.0),
                    ),
                    position: (0.0, 0.0),
                    size: (48.0, 192.0),
                    layer: 53,
                ),
                (
                    name: "Level",
                    kind: Image(
                        texture: "{seeker.right.bar}",
                        uv: (0.0, 0.0, 1.0, 1.0),
                        fill: 0.0,
                        fill_from: Bottom,
                        crop: false,
                    ),
                    anchors: (
                        min: (0.0, 0.0),
                        max: (0.0, 0.0),
                    ),
                    position: (12.0, 3.0),
                    size: (13.5, 120.0),
                    layer: 54,
                    drivers: [
                        (
                            value: "seeker.right.level",
                            property: Fill,
                            keys: [
                                (0.0, 0.0),
                                (1.0, 1.0),
                            ],
                        ),
                    ],
                ),
            ],
        ),
    ],
)
)hud";
// The challenge's layout. One Passes element stands for the whole row: its count comes from
// passes, and # in {button.#} picks the param for each copy. Copies are 30 wide and 34 apart, so
// twelve start at 16 and end at 16 + 11 * 34 + 30 = 420. The limit of 12 is held in three places
// that must agree: the range of passes, max in repeat, and the params button.0 to button.11. The
// clock's box is wide enough for three overlapping digits, 54.4 + 2 * 37.4 = 129.2, so changing
// digits, glyph or step means working out its size again.
constexpr std::string_view challenge_scene = R"hud(#![enable(unwrap_variant_newtypes)]
(
    design: (640.0, 480.0),
    scale: ShortestSide,
    params: [
        (
            name: "passes",
            value: Scalar(8.0),
            range: (0.0, 12.0),
            note: "The passes the challenge needs: a button each, 12 at most",
        ),
        (
            name: "button.0",
            value: Text("Challenge_button_green"),
            range: (0.0, 1.0),
            hint: Texture,
            note: "Pass 1's button: Challenge_button_green, _yellow or _red by how it went, _empty before it",
        ),
        (
            name: "button.1",
            value: Text("Challenge_button_green"),
            range: (0.0, 1.0),
            hint: Texture,
            note: "Pass 2's button",
        ),
        (
            name: "button.2",
            value: Text("Challenge_button_yellow"),
            range: (0.0, 1.0),
            hint: Texture,
            note: "Pass 3's button",
        ),
        (
            name: "button.3",
            value: Text("Challenge_button_green"),
            range: (0.0, 1.0),
            hint: Texture,
            note: "Pass 4's button",
        ),
        (
            name: "button.4",
            value: Text("Challenge_button_red"),
            range: (0.0, 1.0),
            hint: Texture,
            note: "Pass 5's button",
        ),
        (
            name: "button.5",
            value: Text("Challenge_button_empty"),
            range: (0.0, 1.0),
            hint: Texture,
            note: "Pass 6's button",
        ),
        (
            name: "button.6",
            value: Text("Challenge_button_empty"),
            range: (0.0, 1.0),
            hint: Texture,
            note: "Pass 7's button",
        ),
        (
            name: "button.7",
            value: Text("Challenge_button_empty"),
            range: (0.0, 1.0),
            hint: Texture,
            note: "Pass 8's button",
        ),
        (
            name: "button.8",
            value: Text("Challenge_button_empty"),
            range: (0.0, 1.0),
            hint: Texture,
            note: "Pass 9's button",
        ),
        (
            name: "button.9",
            value: Text("Challenge_button_empty"),
            range: (0.0, 1.0),
            hint: Texture,
            note: "Pass 10's button",
        ),
        (
            name: "button.10",
            value: Text("Challenge_button_empty"),
            range: (0.0, 1.0),
            hint: Texture,
            note: "Pass 11's button",
        ),
        (
            name: "button.11",
            value: Text("Challenge_button_empty"),
            range: (0.0, 1.0),
            hint: Texture,
            note: "Pass 12's button",
        ),
        (
            name: "clock",
            value: Scalar(87.0),
            range: (0.0, 999.0),
            note: "The challenge's clock, in seconds",
        ),
        (
            name: "counting",
            value: Flag(false),
            range: (0.0, 1.0),
            note: "The countdown before the start is on",
        ),
        (
            name: "countdown",
            value: Scalar(3.0),
            range: (1.0, 3.0),
            note: "The countdown's number: 3, 2, 1",
        ),
    ],
    elements: [
        (
            name: "Passes",
            kind: Image(
                texture: "{button.#}",
                uv: (0.0, 0.0, 1.0, 1.0),
                fill: 1.0,
                crop: true,
            ),
            anchors: (
                min: (0.0, 0.0),
                max: (0.0, 0.0),
            ),
            position: (16.0, 12.0),
            size: (30.0, 30.0),
            layer: 54,
            repeat: (
                count: "passes",
                max: 12,
                step: (34.0, 0.0),
            ),
        ),
        (
            name: "Clock",
            kind: Number(
                value: "clock",
                digits: 3,
                numerals: "ZVK_GUI_Numerals{d}_execversion",
                glyph: (54.4, 54.4),
                step: 37.4,
                justify: 0.5,
            ),
            anchors: (
                min: (1.0, 0.0),
                max: (1.0, 0.0),
            ),
            position: (-14.0, 2.0),
            size: (129.2, 54.4),
            alignment: (1.0, 0.0),
            layer: 54,
        ),
        (
            name: "Countdown",
            kind: Number(
                value: "countdown",
                digits: 1,
                numerals: "ZVK_GUI_Numerals{d}_execversion",
                glyph: (128.0, 128.0),
                step: 0.0,
                justify: 0.5,
            ),
            anchors: (
                min: (0.5, 0.5),
                max: (0.5, 0.5),
            ),
            position: (0.0, 0.0),
            size: (128.0, 128.0),
            alignment: (0.5, 0.5),
            layer: 54,
            show_if: "counting",
        ),
    ],
)
)hud";

}  // namespace

// Matches the whole name, case included, against the known scenes. The view returned points into a
// string literal, which lives as long as the program, so the caller may keep it without copying
// and must not free it. Each text begins right after the opening parenthesis of its raw literal,
// so the #![enable line is its first byte, and it ends with a newline; indenting the literal would
// put extra bytes into the result. A new scene needs both its constant above and a comparison
// here, or its name falls through to the empty result.
std::optional<std::string_view> built_in(std::string_view name) {
    // The match scene draws the away side as the home side mirrored by scale (-1.0, 1.0), with the
    // same positions. Its cards and whisket half set flip to turn the pictures back, and its cards
    // are listed in reverse, so both sides read dodge, Rammet, special from left to right. Fill
    // and whisket share one power value: 0.35 of the 226.78125 track is about 79.4 units, and the
    // whisket's anchor moves as far. The literal needs its hud delimiter, since notes such as the
    // one ending in "fill)" hold a parenthesis and a quote, which would close a plain raw string.
    if (name == "match") return match_scene;
    // With its own starting values this scene shows eight buttons, the first five coloured and the
    // other three empty, and a clock of 87; the countdown stays hidden because counting is false.
    // Those values are a sample state, so whoever shows the scene for a real challenge has to set
    // the params by these same names. The enable line at the top of both texts matters to the
    // reader: it lets RON take the fields of Image(...) and Number(...) directly, where a second
    // pair of parentheses would be needed without it.
    if (name == "challenge") return challenge_scene;
    // An unknown name, an empty one or one in another case, such as "Match", ends here. The empty
    // optional keeps "no such scene" apart from a scene's text, so the caller must test it before
    // use: reading it with * is undefined behaviour, and value() throws std::bad_optional_access.
    return std::nullopt;
}

}  // namespace zvk_hud

/*
 * Holds the command-line help as one string and ends the process after printing it. Three public
 * functions lead into one local helper and differ in the stream, the exit status and whether a
 * reason line goes first. None of them returns, so a caller needs no return or cleanup path after
 * the call, and whatever must be saved or closed has to be dealt with before it. The text is a
 * constant view of a string literal, so it needs no allocation and lives as long as the program.
 */
#include "zvk_game/program/usage.hpp"

#include <cstdio>
#include <cstdlib>

namespace zvk_game {

// Kept exactly as players and scripts know it; --look-at, challenge and
// pads are left out on purpose.
const std::string_view usage_text = R"usage(usage:
  zvk-game [--data DIR] [--mods DIR] view MODEL... [--anim SET.fas] [--clip NAME|INDEX]
           [--skeleton SKL] [--tex-from MODEL.fpm] [--original-textures]    (edited .glb files; defaults:
           sma_common, Bramwick, use the textures embedded in the file)
  zvk-game [--data DIR] [--mods DIR] shot MODEL... --out FILE.png [--anim SET.fas] [--clip NAME|INDEX] [--time SECS]
           [--size WxH] [--yaw DEG] [--pitch DEG] [--zoom F]
  zvk-game [--data DIR] [--mods DIR] list EXT
  zvk-game [--data DIR] [--mods DIR] sound event CATEGORY.map ID | bank BANK INDEX | speech LANGUAGE NAME  [--out FILE.wav]
  zvk-game [--data DIR] [--mods DIR] music SCORE [EVENT] [--time SECS] [--out FILE.wav]
  zvk-game [--data DIR] [--mods DIR] sim TEAM0.cli TEAM1.cli [--stadium NAME] [--time SECS] [--out REPLAY.json]
  zvk-game [--data DIR] [--mods DIR] commentary TEAM0 TEAM1 [--stadium NAME] [--time SECS]
  zvk-game [--data DIR] [--mods DIR] play [TEAM0 TEAM1] [--stadium NAME] [--size WxH] [--watch]
           [--time SECS --out FILE.png]   (a match in a window, teams by folder, default England and France at
           england; you play the first unless --watch: arrows or WASD fly, Numpad 5 / J / left mouse is Action (pass,
           or tackle without the ball), Numpad 6 / K / right mouse shoots (held in the goal area), Numpad 4 / H
           boosts, P pauses; with --out, both AI, drawn headless --time seconds in)
           The match and the cutscenes draw the remastered textures listed in --textures as well, and are lit
           as --look says: remastered (the default: the sun with shadows, fog, HDR; ZVK_REMASTER=name=value,...
           changes its settings, zvk_render::remaster::Settings) or original.
  zvk-game [--data DIR] [--mods DIR] online host [TEAM [OPPONENT]] [--stadium NAME] [--port N] [--delay FRAMES]
           [--no-upnp]
  zvk-game [--data DIR] [--mods DIR] online join ADDRESS[:PORT] [TEAM]
           (a match against another player over the network, no server: the host listens on UDP port 20030 unless
           --port and plays TEAM (England), the joiner plays the team it asks for (else OPPONENT); both need the same
           version and game files. The host asks its router to forward the port (UPnP) unless --no-upnp, and lets
           in the joiners whose addresses come as `punch ADDRESS` lines on its standard input. P pauses both games,
           Escape leaves. With --time SECS --out FILE: headless, the players scripted, the result written to FILE)
  zvk-game [--data DIR] [--mods DIR] textures [--stadium NAME] [--out DIR]   (a stadium's textures as PNGs to paint,
           lightmaps apart, and the list that draws them: --textures DIR/textures.txt; default
           work/textures/NAME; PNGs already there are kept)
  zvk-game [--data DIR] [--mods DIR] fe SCRIPT.vso --out FILE.png [--time SECS] [--size WxH]   (one front-end layer)
  zvk-game [--data DIR] [--mods DIR] screen NODE|boot --out FILE.png [--time SECS] [--size WxH]   (the flow from a
           node, or booted with presses)
  zvk-game [--data DIR] [--mods DIR] frontend [NODE|boot] [--size WxH] [--keys SECS:KEY,...] [--time SECS]
           [--out FILE.png] [--remastered DIR] [--original-movies] [--openh264]   (the front end live: arrows,
           Enter, Escape or Backspace, Tab, Space; F12 saves the frame; --keys presses keys at those times, --time
           quits then, --out is where frames are saved; the movies in --remastered, default the packs', play
           in place of the disc's of the same name unless --original-movies, through the system's decoder where
           there is one, else or with --openh264 through OpenH264)
           The front-end commands (fe, screen, frontend) draw the packs' remastered textures (or the list given
           with --textures) in place of the disc's, unless --disc-textures, and the text in the vector fonts of the
           packs' fonts.txt (or the list given with --fonts), unless --disc-fonts. Without a pack on, the screens,
           the fonts and the HUD are the original's, and every stadium has the default look.
  zvk-game [--data DIR] [--mods DIR] cutscene NAME [TEAM OTHER] [--stadium NAME] --time SECS --out FILE.png   (a frame of a
           cutscene of root/cs, TEAM1 and TEAM2 the team folders, default Carrow and Vask)
  zvk-game [--data DIR] [--mods DIR] movie FILE.tgq --out FILE.png|.yuv|.wav [--time SECS]   (a movie's picture,
           all its pictures as raw YUV 4:2:0, or its sound)
  The windows (frontend, play) take their size, window mode, vsync, look and movies from the player's settings
  (zvk_settings: settings.ron beside the profile; the launcher's Settings page) unless given here: --size WxH,
  --language NAME: the language the front end starts in (French, German, SimChina, ...: zvk_formats::sts::LANGUAGES;
  for a window the settings' when not given).
  --window windowed|borderless|fullscreen, --no-vsync, --look, --original-movies. The sound's levels are always
  the settings'.
  zvk-game export MODEL... [--out DIR]   (each model as a .glb to edit, finest level, its skeleton, morphs named
           morphNN and textures embedded, at its pack slot's path under DIR, default work/export)
  zvk-game pack list | check DIR | build DIR [--out FILE|DIR] | install FILE.zvkpack | new DIR ID NAME
           | enable ID | disable ID | top ID | migrate [FROM]   (resource packs, docs/LAUNCHER.md: what the profile
           turns on and where packs overlap; a pack folder checked; zipped into a .zvkpack; installed into the
           packs' folder, on and at the top; a new pack folder; turned on or off or moved to the top; migrate
           makes packs of a remastered/ folder: local.remastered, and local.brksum-test (off) for its stadiums)
Every command reads the packs the player's profile turns on: --profile FILE, else $ZVK_PROFILE, else profile.ron in
the library (%APPDATA%\ZVKRemastered, ~/.local/share/zvk-remastered; $ZVK_LIBRARY elsewhere); --no-packs reads
none. The profile's game data and exe stand in for --data and --exe when neither is given. Each pack's disc/ is
laid over the game data, under --mods.)usage";

namespace {

// The common end of all three public functions. The caller picks the stream and status together:
// standard error with 2 for a wrong command line, standard output with 0 for help that was asked
// for. That lets a script tell the two apart by status, and lets help be piped while a usage error
// stays out of redirected output. The attribute is a promise to the compiler, so every path
// through here has to end in a call that does not return.
[[noreturn]] void print_and_exit(std::FILE* stream, int status) {
    // Written as raw bytes, not as a format string: the text contains %APPDATA%, and a
    // printf-style call would read the percent signs as conversions and look for arguments that
    // were not passed. The item size is 1, so the count is the view's length in bytes and no
    // terminating null is needed.
    std::fwrite(usage_text.data(), 1, usage_text.size(), stream);
    // The raw literal closes right after its last sentence, so the line feed is added here;
    // without it a shell prompt would follow on the same line.
    std::fputc('\n', stream);
    // std::exit flushes the C streams, which matters when standard output is a pipe or file and
    // the text is still buffered. It also destroys static objects, but it does not unwind the
    // stack: destructors of locals in the calling functions do not run.
    std::exit(status);
}

}  // namespace

// The attribute stands on the declaration in the header, which is the first one, so it holds here
// without being repeated.
void usage() { print_and_exit(stderr, 2); }
// For a wrong command line whose fault can be named. The reason comes before the long text, so
// usage("no model") starts with the line "zvk-game: no model" and the whole help follows.
void usage(std::string_view reason) {
    // A string_view need not end in a null, so the length goes in as the precision of %.*s; a
    // plain %s could read past the end of the view. The precision argument has to be an int, hence
    // the cast. A null byte inside the reason would end the printed part early.
    std::fprintf(stderr, "zvk-game: %.*s\n", static_cast<int>(reason.size()), reason.data());
    print_and_exit(stderr, 2);
}
// Asking for help is a successful run, so its status is 0 and the text can be piped or redirected
// like other output.
void help() { print_and_exit(stdout, 0); }

}  // namespace zvk_game

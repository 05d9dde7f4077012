#pragma once
// The command line of zvk-store:
//   zvk-store serve --db DB [--listen 127.0.0.1:PORT] [--settings FILE]
//   zvk-store admin DB account NAME [--role player|reviewer|admin]
//   zvk-store admin DB role ID ROLE
// DB is "sqlite:PATH", a path, or "postgresql://...".

namespace zvk_store {

int run(int argc, char** argv);

}  // namespace zvk_store

#pragma once
// The program's database tools: `vexlo --create-server-schema` and
// `vexlo --copy-data FROM TO [--replace]`. Each prints what it did on `out`,
// why it failed on `err`, and gives the process's exit status (0 only when
// the work is done and verified). Connection strings are never printed: they
// may hold a password. FROM and TO of --copy-data are each an ODBC
// connection string when they hold '=', else the path of a SQLite file.
// Between a file and a server the photos travel too: the file's photo
// folder (PhotoFolderOf: images/ of the working folder for res/KorvaneDB.mdb,
// "<name>-photos" beside a file elsewhere)
// and the server's table PhotoFileDB; the output says how many.
#include <ostream>
#include <string>

namespace vexlo {

int RunCreateServerSchema(const std::string& connection, std::ostream& out, std::ostream& err);
int RunCopyData(const std::string& from, const std::string& to, bool replace, std::ostream& out, std::ostream& err);

}  // namespace vexlo

// varnek: the file-request processor started by the mailer.
#include <string>
#include <vector>

#include "varnek/run/run.h"
#include "varnek/startup.h"

int main(int argc, char** argv) {
  Run run;
  std::vector<std::string> args(argv + 1, argv + argc);
  return run_varnek(run, args);
}

// Output into a pipe nobody reads any more ends the program normally.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(BrokenPipe, HelpIntoAClosedPipeStillEndsWithStatusZero) {
  for (const char* option : {"--help", "--stars", "--version"}) {
    SCOPED_TRACE(option);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]); // the reader is gone before the first write
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      signal(SIGPIPE, SIG_DFL); // as a shell would start it
      dup2(fds[1], 1);
      execl(QUORVANE_BINARY, QUORVANE_BINARY, option, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
  }
}

/*
 * Writes a Lua script into a temporary folder, runs it inside Neovim and compares the log it
 * leaves with the expected text. The script logs the diagnostics of each stage and then the
 * stage's name, so one string comparison checks content and order. A timeout or a Lua error lands
 * in the same log and shows as a mismatch.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "lsp_story.h"

// A real editor's client against the language server: Neovim, headless,
// opens a chapter with a mistake, reads the diagnostic, fixes the mistake
// without saving, then types another. scripts/install-deps.sh installs it;
// without it the test fails rather than pass unseen.
namespace {

// Neovim 0.8 has vim.lsp.start; Debian 12's 0.7 starts and attaches a client
// in two steps.
const char* const CLIENT_LUA = R"lua(
local out = io.open(OUT_PATH, 'w')
local function log(line) out:write(line .. '\n') out:flush() end
local ok, problem = pcall(function()
  local buf = vim.api.nvim_get_current_buf()
  local config = { name = 'zel-dialogue', cmd = { SERVER, 'lsp' }, root_dir = ROOT }
  if vim.lsp.start then
    vim.lsp.start(config)
  else
    vim.lsp.buf_attach_client(buf, vim.lsp.start_client(config))
  end
  local function wait_for(count, what)
    if not vim.wait(20000, function() return #vim.diagnostic.get(buf) == count end, 20) then
      log('timeout waiting for ' .. what)
      return
    end
    for _, d in ipairs(vim.diagnostic.get(buf)) do
      local code = d.code or (d.user_data and d.user_data.lsp and d.user_data.lsp.code)
      log(string.format('%d:%d %d %s %s', d.lnum, d.col, d.severity, code, d.message))
    end
    log(what)
  end
  wait_for(1, 'opened')
  vim.api.nvim_buf_set_lines(buf, 6, 7, false, { 'Rachel: Bye. [block-until=cathryn.met_at_cafe]' })
  wait_for(0, 'fixed')
  vim.api.nvim_buf_set_text(buf, 1, 3, 1, 8, { 'wirte' })
  wait_for(2, 'typed')
end)
if not ok then log('error: ' .. tostring(problem)) end
out:close()
vim.cmd('qa!')
)lua";

// Backslashes are doubled first; the other way round, the one added before a quote would be
// doubled too and the quote would end the Lua string early. Line breaks pass through unescaped, so
// s must hold none.
QString lua_string(const QString& s) {
    return u'"' + QString(s).replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")) + u'"';
}

}  // namespace

TEST(NeovimLsp, ShowsTheDiagnosticAsTheWriterTypes) {
    const QString nvim = QStandardPaths::findExecutable(QStringLiteral("nvim"));
    ASSERT_FALSE(nvim.isEmpty()) << "nvim is missing: scripts/install-deps.sh installs Debian's neovim";
    const test::LspStory story;
    // Neovim fills its buffer from disk, and the story's constructor saved this chapter with the
    // marker spelled right.
    story.write("rachel_chapter_1.dialogue", test::RACHEL_BUFFER);
    QTemporaryDir home;
    const QString out = home.filePath("diagnostics.txt");
    const QString lua = home.filePath("client.lua");
    QFile script(lua);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // CLIENT_LUA uses these three names, so their line comes first. A single arg() call keeps a %2
    // inside a path from being replaced in turn.
    script.write(QStringLiteral("local OUT_PATH, SERVER, ROOT = %1, %2, %3\n")
                     .arg(lua_string(out), lua_string(QStringLiteral(ZEL_DIALOGUE_BINARY)), lua_string(story.root()))
                     .toUtf8() +
                 CLIENT_LUA);
    script.close();

    QProcess editor;
    // Neovim's state, logs and caches stay in the test's own folder.
    QProcessEnvironment env = test::lsp_environment();
    for (const char* dir : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(dir), home.path());
    editor.setProcessEnvironment(env);
    // -c runs after the chapter is loaded, which makes it the script's current buffer.
    editor.start(nvim,
                 {"--headless", "--clean", "-n", story.file("rachel_chapter_1.dialogue"), "-c", "luafile " + lua});
    // The script's three waits take 60 seconds at most, so its own timeouts reach the log before
    // this limit.
    const bool finished = editor.waitForFinished(90000);
    if (!finished)
        editor.kill();
    ASSERT_TRUE(finished) << editor.readAll().toStdString();
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << editor.readAll().toStdString();
    const QString seen = QString::fromUtf8(result.readAll());
    // Positions count from 0. Turning write into wirte at 1:3 also removes the only write of
    // likes_bull, so the read at 2:36 is reported too, which makes the two diagnostics the last
    // wait expects.
    EXPECT_EQ(seen,
              "6:0 2 unknown-marker no script of cathryn registers the marker met_at_caffe (did you mean "
              "met_at_cafe?)\n"
              "opened\n"
              "fixed\n"
              "1:3 2 unknown-command unknown command wirte (did you mean write?)\n"
              "2:36 2 unwritten-variable no script of rachel writes likes_bull\n"
              "typed\n")
        << seen.toStdString();
}

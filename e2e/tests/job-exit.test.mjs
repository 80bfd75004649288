// A job's client tools end with the program however it ends: a signal to end, or SIGKILL, which
// the program cannot act on. No password is left in a file and the old backup stays in place.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { descendants, endedWithin, invoke, nameOf, running, startApp, waitFor } from "../harness.mjs";
import { maria, mariadb, savedConnection } from "../support/workspace.mjs";

const DATABASE = `exit_job_${process.pid}`;
const ENDED_WITHIN_MS = 2_000;
const OLD_BACKUP = "the backup from before\n";

before(() => {
  assert.ok(maria.port && maria.password, "MYSQL_* must come from scripts/test-services");
  // Some hundreds of megabytes: the dump is still running when the program is ended.
  mariadb(
    `DROP DATABASE IF EXISTS ${DATABASE}; CREATE DATABASE ${DATABASE};
     CREATE TABLE ${DATABASE}.big (id int PRIMARY KEY, pad text);
     INSERT INTO ${DATABASE}.big SELECT seq, REPEAT(MD5(seq), 32) FROM seq_1_to_300000;`,
  );
});
after(() => mariadb(`DROP DATABASE IF EXISTS ${DATABASE}`));

const argumentsOf = (pid) => fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0");

for (const end of ["SIGTERM", "SIGINT", "SIGHUP", "SIGKILL"]) {
  test(`a running backup's tool ends with the program (${end})`, async () => {
    // The program's temporary and runtime folders are this test's, to look into afterwards.
    const app = await startApp({
      environment: (home) => {
        for (const dir of ["tmp", "run"]) fs.mkdirSync(path.join(home, dir), { mode: 0o700 });
        return { TMPDIR: path.join(home, "tmp"), XDG_RUNTIME_DIR: path.join(home, "run") };
      },
    });
    const [program] = app.running();
    let tools = [];
    try {
      const connection = await savedConnection(
        app.driver,
        { name: "Big", db_type: "mariadb", host: maria.host, port: maria.port, username: maria.user, database: DATABASE },
        maria.password,
      );
      const backup = path.join(app.home, "big.sql");
      fs.writeFileSync(backup, OLD_BACKUP);
      const started = await invoke(app.driver, "mysql_dump", {
        connectionId: connection.id,
        options: { database: DATABASE, filePath: backup, singleTransaction: true, noData: false, routines: true, triggers: true, events: false },
      });
      assert.ok("ok" in started, started.err);
      const partial = () => fs.readdirSync(app.home).filter((name) => name.startsWith(".big.sql."));
      await waitFor(async () => {
        tools = descendants(program).filter((pid) => running(pid) && nameOf(pid) === "mariadb-dump");
        return tools.length > 0 && partial().some((name) => fs.statSync(path.join(app.home, name)).size > 0);
      }, "the dump to be under way");
      // The password reaches the tool through a pipe it inherited, never a file.
      const optionFile = argumentsOf(tools[0]).find((arg) => arg.startsWith("--defaults-file="));
      assert.match(optionFile, /^--defaults-file=\/dev\/fd\/\d+$/);

      process.kill(program, end);
      assert.deepEqual(await endedWithin(tools, ENDED_WITHIN_MS), [], "tools still running");
      await waitFor(async () => app.running().length === 0, "the program to end");
      assert.equal(fs.readFileSync(backup, "utf8"), OLD_BACKUP);
      for (const dir of ["tmp", "run"]) {
        const files = fs.readdirSync(path.join(app.home, dir), { recursive: true, withFileTypes: true }).filter((entry) => entry.isFile());
        const holding = files.filter((entry) => fs.readFileSync(path.join(entry.parentPath ?? entry.path, entry.name), "utf8").includes(maria.password));
        assert.deepEqual(holding, [], `files in ${dir} that hold the password`);
      }
      // A program that could act on the signal removed the half-written dump.
      if (end !== "SIGKILL") assert.deepEqual(partial(), []);
    } finally {
      for (const pid of [program, ...tools]) if (running(pid)) process.kill(pid, "SIGKILL");
      await app.stop();
    }
  });
}

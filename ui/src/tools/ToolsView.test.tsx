import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import type { Connection, MySqlToolStatus, PgToolStatus } from "../api/types";
import { deliverEvent } from "../shell/events";
import { catalogStore } from "../stores/catalogStore";
import { jobStore, resetJobs } from "../stores/jobStore";
import { toastStore } from "../stores/toastStore";
import { installFakeBridge, type FakeHandler, type SentCommand } from "../test/fakeBridge";
import { connection } from "../test/records";
import { resetStores } from "../test/resetStores";
import ToolsView from "./ToolsView";

// Replies of the fake bridge come at once; a busy machine may still take a while to draw them.
configure({ asyncUtilTimeout: 10_000 });

const PG_ALL: PgToolStatus = {
  pg_dump_found: true,
  pg_restore_found: true,
  pg_dump_version: "pg_dump (PostgreSQL) 15.8",
  pg_restore_version: "pg_restore (PostgreSQL) 15.8",
  pg_dump_source: "system",
  pg_restore_source: "system",
};
const MY_ALL: MySqlToolStatus = {
  mysqldumpFound: true,
  mysqlFound: true,
  mysqldumpVersion: "mariadb-dump 10.11",
  mysqlVersion: "mariadb 10.11",
  mysqldumpSource: "system",
  mysqlSource: "system",
};

const SAVED: Connection[] = [
  connection({ id: "pg", name: "Shop", db_type: "postgresql", database: "shop" }),
  connection({ id: "pg2", name: "Shop copy", db_type: "postgresql", database: "copy" }),
  connection({ id: "maria", name: "Maria", db_type: "mariadb", database: "app" }),
  connection({ id: "maria2", name: "Maria two", db_type: "mariadb", database: "app2" }),
  connection({ id: "my", name: "My", db_type: "mysql", database: null }),
  connection({ id: "lite", name: "Lite", db_type: "sqlite", host: "/tmp/a.db" }),
  connection({ id: "lite2", name: "Lite two", db_type: "sqlite", host: "/tmp/b.db" }),
  connection({ id: "cache", name: "Cache", db_type: "redis" }),
];

let sent: SentCommand[];
function server(overrides: Record<string, FakeHandler> = {}) {
  sent = installFakeBridge({
    detect_pg_tools: () => PG_ALL,
    detect_mysql_tools: () => MY_ALL,
    get_schemas: () => ["public", "sales"],
    pg_dump: () => "job-1",
    pg_restore: () => "job-1",
    mysql_dump: () => "job-1",
    mysql_restore: () => "job-1",
    sqlite_dump: () => "job-1",
    sqlite_restore: () => "job-1",
    db_sync: () => "job-1",
    mysql_sync: () => "job-1",
    sqlite_sync: () => "job-1",
    "plugin:dialog|save": () => "/home/me/chosen.dump",
    "plugin:dialog|open": () => "/home/me/in.dump",
    ...overrides,
  });
}

const jobCommands = () => sent.filter((c) => /_(dump|restore|sync)$/.test(c.cmd));
const toasts = () => toastStore.getState().notifications.map((t) => t.message);
const operation = (name: string) => fireEvent.click(screen.getByRole("radio", { name }));
const button = (name: string | RegExp) => screen.getByRole("button", { name });
const typePath = async (label: string, path: string) =>
  fireEvent.change(await screen.findByLabelText(label), { target: { value: path } });
const confirm = () => fireEvent.click(screen.getByRole("checkbox", { name: /I understand this will overwrite/ }));

beforeEach(async () => {
  resetStores();
  resetJobs();
  catalogStore.setState({ connections: SAVED });
  await jobStore.getState().initListener();
});

describe("the operation switch", () => {
  it("offers four operations, Backup first and chosen; the arrow keys move the choice", () => {
    server();
    render(<ToolsView connectionId="pg" />);
    const group = screen.getByRole("radiogroup", { name: "Operation" });
    expect(within(group).getAllByRole("radio").map((r) => [r.textContent, r.getAttribute("aria-checked")])).toEqual([
      ["Backup", "true"],
      ["Restore", "false"],
      ["DB Sync", "false"],
      ["Schema Diff", "false"],
    ]);
    fireEvent.keyDown(screen.getByRole("radio", { name: "Backup" }), { key: "ArrowRight" });
    expect(screen.getByRole("radio", { name: "Restore" })).toHaveAttribute("aria-checked", "true");
    expect(screen.getByRole("radio", { name: "Restore" })).toHaveFocus();
    expect(screen.getByRole("heading", { name: "Restore" })).toBeInTheDocument();
  });

  it("forgets the entries of a form that is left", async () => {
    server();
    render(<ToolsView connectionId="pg" />);
    await typePath("Output File", "/tmp/x.dump");
    operation("Restore");
    operation("Backup");
    expect(await screen.findByLabelText("Output File")).toHaveValue("");
  });
});

describe("the tool check", () => {
  it.each([
    ["pg", "Backup", "Checking for pg_dump...", "detect_pg_tools"],
    ["pg", "Restore", "Checking for pg_restore...", "detect_pg_tools"],
    ["maria", "Backup", "Checking for mysqldump...", "detect_mysql_tools"],
    ["maria", "Restore", "Checking for mysql...", "detect_mysql_tools"],
  ])("%s %s: %j, fields hidden until the reply", async (id, form, text, probe) => {
    let answer!: () => void;
    server({ [probe]: () => new Promise((resolve) => (answer = () => resolve(probe === "detect_pg_tools" ? PG_ALL : MY_ALL))) });
    render(<ToolsView connectionId={id} />);
    operation(form);
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Browse for file" })).toBeNull();
    await act(async () => answer());
    expect(await screen.findByRole("button", { name: "Browse for file" })).toBeInTheDocument();
  });

  it.each([
    ["a missing pg_dump", "pg", "Backup", { detect_pg_tools: () => ({ ...PG_ALL, pg_dump_found: false, pg_dump_source: null }) }, "pg_dump not found", "sudo apt install postgresql-client"],
    ["a failed probe", "pg", "Restore", { detect_pg_tools: () => Promise.reject("boom") }, "pg_restore not found", "sudo apt install postgresql-client"],
    ["a missing mariadb-dump", "maria", "Backup", { detect_mysql_tools: () => ({ ...MY_ALL, mysqldumpFound: false }) }, "mysqldump not found", "sudo apt install mariadb-client"],
    ["a missing mariadb", "maria", "Restore", { detect_mysql_tools: () => ({ ...MY_ALL, mysqlFound: false }) }, "mysql client not found", "sudo apt install mariadb-client"],
  ])("%s: the amber notice with the hint instead of the fields", async (_, id, form, overrides, title, hint) => {
    server(overrides);
    render(<ToolsView connectionId={id} />);
    operation(form);
    expect(await screen.findByRole("heading", { name: title })).toBeInTheDocument();
    expect(screen.getByText(/client tools are required for backup\/restore operations/)).toBeInTheDocument();
    expect(document.querySelector(".tools-notice__hint")!.textContent).toContain(hint);
    expect(screen.queryByRole("button", { name: "Browse for file" })).toBeNull();
  });

  it("takes a shipped tool that does not start for present", async () => {
    server({ detect_pg_tools: () => ({ ...PG_ALL, pg_dump_found: false, pg_dump_source: "bundled" }) });
    render(<ToolsView connectionId="pg" />);
    expect(await screen.findByRole("button", { name: "Browse for file" })).toBeInTheDocument();
  });

  it("asks nothing for SQLite", async () => {
    server();
    render(<ToolsView connectionId="lite" />);
    expect(screen.getByLabelText("Output File")).toBeInTheDocument();
    expect(sent.map((c) => c.cmd)).toEqual([]);
  });
});

describe("the Backup form", () => {
  it("PostgreSQL: format, file, schema and No Owner go to pg_dump", async () => {
    server();
    render(<ToolsView connectionId="pg" />);
    fireEvent.change(await screen.findByLabelText("Format"), { target: { value: "tar" } });
    fireEvent.click(button("Browse for file"));
    await waitFor(() => expect(screen.getByLabelText("Output File")).toHaveValue("/home/me/chosen.dump"));
    expect(sent.find((c) => c.cmd === "plugin:dialog|save")!.args).toEqual({
      defaultPath: "backup.tar",
      filters: [{ name: "Backup", extensions: ["tar"] }],
    });
    await waitFor(() => expect(screen.getByRole("option", { name: "sales" })).toBeInTheDocument());
    fireEvent.change(screen.getByLabelText("Schema (optional)"), { target: { value: "sales" } });
    fireEvent.click(screen.getByRole("checkbox", { name: /No Owner/ }));
    fireEvent.click(button("Start Backup"));
    await waitFor(() => expect(jobCommands()).toHaveLength(1));
    expect(jobCommands()[0]).toEqual({
      cmd: "pg_dump",
      args: { connectionId: "pg", options: { format: "tar", filePath: "/home/me/chosen.dump", schema: "sales", noOwner: false } },
    });
  });

  it("a cancelled dialog keeps the path", async () => {
    server({ "plugin:dialog|save": () => null });
    render(<ToolsView connectionId="pg" />);
    await typePath("Output File", "/tmp/kept.dump");
    fireEvent.click(await screen.findByRole("button", { name: "Browse for file" }));
    await waitFor(() => expect(sent.some((c) => c.cmd === "plugin:dialog|save")).toBe(true));
    expect(screen.getByLabelText("Output File")).toHaveValue("/tmp/kept.dump");
  });

  it("MariaDB: Plain SQL, five checkboxes, no schema, mysql_dump with the saved database", async () => {
    server();
    render(<ToolsView connectionId="maria" />);
    await screen.findByText("Plain SQL");
    expect(screen.getByText("Create a database backup via mysqldump")).toBeInTheDocument();
    const boxes = screen.getAllByRole("checkbox").map((b) => [b.closest("label")!.querySelector("span")!.textContent, (b as HTMLInputElement).checked]);
    expect(boxes).toEqual([
      ["Single Transaction", true],
      ["No Data", false],
      ["Routines", true],
      ["Triggers", true],
      ["Events", false],
    ]);
    expect(screen.queryByLabelText("Schema (optional)")).toBeNull();
    await typePath("Output File", "/tmp/m.sql");
    fireEvent.click(button("Start Backup"));
    await waitFor(() => expect(jobCommands()).toHaveLength(1));
    expect(jobCommands()[0]!.args).toEqual({
      connectionId: "maria",
      options: { database: "app", filePath: "/tmp/m.sql", singleTransaction: true, noData: false, routines: true, triggers: true, events: false },
    });
    expect(sent.some((c) => c.cmd === "get_schemas")).toBe(false);
  });

  it("MySQL without a saved database: the toast, no job", async () => {
    server();
    render(<ToolsView connectionId="my" />);
    await typePath("Output File", "/tmp/m.sql");
    fireEvent.click(await screen.findByRole("button", { name: "Start Backup" }));
    expect(toasts()).toEqual(["MySQL connection has no database selected"]);
    expect(jobCommands()).toEqual([]);
  });

  it("SQLite: only the output file, sqlite_dump with the path alone", async () => {
    server();
    render(<ToolsView connectionId="lite" />);
    const form = screen.getByRole("region", { name: "Backup" });
    expect(within(form).queryAllByRole("combobox")).toEqual([]);
    expect(within(form).queryAllByRole("checkbox")).toEqual([]);
    expect(button("Start Backup")).toBeDisabled();
    await typePath("Output File", "/tmp/l.db");
    fireEvent.click(button("Start Backup"));
    await waitFor(() => expect(jobCommands()).toEqual([{ cmd: "sqlite_dump", args: { connectionId: "lite", options: { filePath: "/tmp/l.db" } } }]));
  });
});

describe("the Restore form", () => {
  it("PostgreSQL plain: Clean disabled with the note, its value still sent", async () => {
    server();
    render(<ToolsView connectionId="pg" />);
    operation("Restore");
    fireEvent.change(await screen.findByLabelText("Format"), { target: { value: "plain" } });
    expect(screen.getByRole("checkbox", { name: /Clean/ })).toBeDisabled();
    expect(screen.getByText(/Plain SQL restores run via psql and don't support DROP-before-CREATE/)).toBeInTheDocument();
    expect(screen.getByLabelText("Schema (optional)")).toBeDisabled();
    expect(screen.getByText("a plain script restores whole; a schema can be chosen for custom, tar and directory archives")).toBeInTheDocument();
    fireEvent.click(button("Browse for file"));
    await waitFor(() => expect(screen.getByLabelText("Backup File")).toHaveValue("/home/me/in.dump"));
    expect(sent.find((c) => c.cmd === "plugin:dialog|open")!.args).toEqual({
      multiple: false,
      directory: false,
      filters: [{ name: "Backup Files", extensions: ["dump", "sql", "tar", "custom", "gz"] }],
    });
    expect(button("Start Restore")).toBeDisabled();
    confirm();
    fireEvent.click(button("Start Restore"));
    await waitFor(() => expect(jobCommands()).toHaveLength(1));
    expect(jobCommands()[0]!.args).toEqual({ connectionId: "pg", options: { format: "plain", filePath: "/home/me/in.dump", clean: true } });
  });

  it("MariaDB: no schema, no Clean; clean is sent as false", async () => {
    server();
    render(<ToolsView connectionId="maria" />);
    operation("Restore");
    expect(await screen.findByText("Restore a database from a SQL dump")).toBeInTheDocument();
    await screen.findByLabelText("Backup File");
    expect(screen.queryByLabelText("Schema (optional)")).toBeNull();
    expect(screen.queryByRole("checkbox", { name: /Clean/ })).toBeNull();
    await typePath("Backup File", "/tmp/m.sql");
    confirm();
    fireEvent.click(button("Start Restore"));
    await waitFor(() => expect(jobCommands()).toHaveLength(1));
    expect(jobCommands()[0]).toEqual({ cmd: "mysql_restore", args: { connectionId: "maria", options: { database: "app", filePath: "/tmp/m.sql", clean: false } } });
  });

  it("SQLite: the file, Clean and the confirmation", async () => {
    server();
    render(<ToolsView connectionId="lite" />);
    operation("Restore");
    const form = screen.getByRole("region", { name: "Restore" });
    expect(within(form).getAllByRole("checkbox").map((b) => b.closest("label")!.textContent)).toEqual([
      "CleanDROP before CREATE",
      "I understand this will overwrite data on the target database. This action cannot be undone.",
    ]);
    await typePath("Backup File", "/tmp/l.db");
    fireEvent.click(screen.getByRole("checkbox", { name: /Clean/ }));
    confirm();
    fireEvent.click(button("Start Restore"));
    await waitFor(() => expect(jobCommands()).toEqual([{ cmd: "sqlite_restore", args: { connectionId: "lite", options: { filePath: "/tmp/l.db", clean: false } } }]));
  });
});

describe("the DB Sync form", () => {
  const choose = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
  const options = (label: string) =>
    [...(screen.getByLabelText(label) as HTMLSelectElement).options].map((o) => [o.textContent, o.disabled]);

  it("lists engines with jobs by name; targets of the source's type, the source not choosable", async () => {
    server();
    render(<ToolsView connectionId="pg" />);
    operation("DB Sync");
    expect(options("Source").map(([name]) => name)).toEqual(["Select source...", "Lite", "Lite two", "Maria", "Maria two", "My", "Shop", "Shop copy"]);
    expect(options("Target")).toEqual([["Select a source first", false]]);
    choose("Source", "lite");
    await screen.findByLabelText("Target");
    expect(options("Target")).toEqual([
      ["Select target...", false],
      ["Lite", true],
      ["Lite two", false],
    ]);
  });

  it("PostgreSQL: probes both tools, then sends db_sync with the schema and the source's type", async () => {
    server();
    render(<ToolsView connectionId="lite" />);
    operation("DB Sync");
    choose("Source", "pg");
    await screen.findByLabelText("Target");
    expect(sent.filter((c) => c.cmd === "detect_pg_tools")).toHaveLength(1);
    choose("Target", "pg2");
    await waitFor(() => expect(screen.getByRole("option", { name: "sales" })).toBeInTheDocument());
    choose("Schema (optional)", "sales");
    expect(document.querySelector(".tools-sync__route")!.textContent).toBe("Shop → Shop copy");
    expect(button("Start Sync")).toBeDisabled();
    confirm();
    fireEvent.click(button("Start Sync"));
    await waitFor(() => expect(jobCommands()).toHaveLength(1));
    expect(jobCommands()[0]).toEqual({
      cmd: "db_sync",
      args: { options: { sourceConnectionId: "pg", targetConnectionId: "pg2", schema: "sales", dbType: "postgresql" } },
    });
  });

  it("keeps a target picked while the source's schemas land before the pick's change event", async () => {
    let answer: (schemas: string[]) => void = () => {};
    server({ get_schemas: () => new Promise((resolve) => (answer = resolve)) });
    render(<ToolsView connectionId="lite" />);
    operation("DB Sync");
    choose("Source", "pg");
    const target = await screen.findByLabelText<HTMLSelectElement>("Target");
    // Picked while the source's schemas are on their way; they land and draw the form again
    // before the pick's change event is handled.
    target.value = "pg2";
    await act(async () => answer(["public", "sales"]));
    fireEvent.change(target);
    expect(target).toHaveValue("pg2");
    expect(document.querySelector(".tools-sync__route")!.textContent).toBe("Shop → Shop copy");
  });

  it("lists the missing tools of a sync, without a hint", async () => {
    server({ detect_mysql_tools: () => ({ ...MY_ALL, mysqlFound: false }) });
    render(<ToolsView connectionId="pg" />);
    operation("DB Sync");
    choose("Source", "maria");
    expect(await screen.findByRole("heading", { name: "MySQL tools not found" })).toBeInTheDocument();
    expect(screen.getByText("Both mysqldump and mysql are required for database sync.")).toBeInTheDocument();
    expect(screen.getAllByRole("listitem").map((li) => li.textContent)).toEqual(["mysql is missing."]);
    expect(document.querySelector(".tools-notice__hint")).toBeNull();
  });

  it("MariaDB sends mysql_sync without a schema; a source change clears the target", async () => {
    server();
    render(<ToolsView connectionId="pg" />);
    operation("DB Sync");
    choose("Source", "maria");
    await screen.findByLabelText("Target");
    expect(screen.queryByLabelText("Schema (optional)")).toBeNull();
    // A MySQL connection is of another type than a MariaDB source.
    expect(options("Target").map(([name]) => name)).toEqual(["Select target...", "Maria", "Maria two"]);
    choose("Target", "maria2");
    confirm();
    fireEvent.click(button("Start Sync"));
    await waitFor(() => expect(jobCommands()).toHaveLength(1));
    expect(jobCommands()[0]).toEqual({
      cmd: "mysql_sync",
      args: { options: { sourceConnectionId: "maria", targetConnectionId: "maria2", dbType: "mariadb" } },
    });
    choose("Source", "my");
    expect(screen.getByLabelText("Target")).toHaveValue("");
  });

  it.each([
    ["the Tools view it was started from", "pg", true],
    ["another connection's Tools view", "lite", false],
  ])("a finished sync shows in %s only", async (_case, shownOn, shown) => {
    server();
    render(<ToolsView connectionId="pg" />);
    operation("DB Sync");
    choose("Source", "maria");
    await screen.findByLabelText("Target");
    choose("Target", "maria2");
    confirm();
    fireEvent.click(button("Start Sync"));
    await waitFor(() => expect(jobStore.getState().activeJobId).toBe("job-1"));
    act(() => deliverEvent("backup-progress", { job_id: "job-1", status: "completed", progress: null, output_line: null, error: null }));
    expect(screen.getByText("Completed")).toBeInTheDocument();
    cleanup();
    render(<ToolsView connectionId={shownOn} />);
    operation("DB Sync");
    await screen.findByRole("button", { name: "Start Sync" });
    expect(screen.queryByRole("progressbar") !== null).toBe(shown);
    expect(screen.queryByText("Completed") !== null).toBe(shown);
  });
});

describe("a job's progress", () => {
  async function startBackup() {
    render(<ToolsView connectionId="lite" />);
    await typePath("Output File", "/tmp/l.db");
    fireEvent.click(button("Start Backup"));
    await waitFor(() => expect(jobStore.getState().activeJobId).toBe("job-1"));
  }
  const bar = () => screen.getByRole("progressbar");
  const ended = (status: string, error: string | null = null) =>
    act(() => deliverEvent("backup-progress", { job_id: "job-1", status, progress: null, output_line: null, error }));

  it("runs without a value, its elapsed time beside it, then completes full with the success toast; the button comes back", async () => {
    server();
    await startBackup();
    expect(bar()).not.toHaveAttribute("aria-valuenow");
    expect(bar()).toHaveAttribute("aria-valuetext", expect.stringMatching(/^Running for 0:0\d$/));
    expect(document.querySelector(".tools-progress__fill--running")).not.toBeNull();
    expect(screen.getByText("In progress...")).toBeInTheDocument();
    expect(button("Backing up...")).toBeDisabled();
    ended("completed");
    expect(bar()).toHaveAttribute("aria-valuenow", "100");
    expect(document.querySelector(".tools-progress__fill--running")).toBeNull();
    expect(screen.getByText("Completed")).toBeInTheDocument();
    expect(button("Start Backup")).toBeEnabled();
    expect(toasts()).toEqual(["Backup completed successfully"]);
  });

  it("a finished dump of one connection is not shown in another connection's Backup form", async () => {
    server();
    await startBackup();
    ended("completed");
    cleanup();
    render(<ToolsView connectionId="lite2" />);
    await screen.findByRole("button", { name: "Start Backup" });
    expect(screen.queryByRole("progressbar")).toBeNull();
    expect(screen.queryByText("Completed")).toBeNull();
  });

  it("fails in red with the text; an empty text is the unknown error", async () => {
    server();
    await startBackup();
    ended("failed", "");
    expect(screen.getByText("Failed")).toBeInTheDocument();
    expect(document.querySelector(".tools-progress__fill--failed")).not.toBeNull();
    expect(screen.getByText("Unknown error")).toBeInTheDocument();
    expect(toasts()).toEqual(["Backup failed: Unknown error"]);
  });

  it("a refused command fails the job with its text", async () => {
    server({ sqlite_dump: () => Promise.reject("Connection not found: lite") });
    render(<ToolsView connectionId="lite" />);
    await typePath("Output File", "/tmp/l.db");
    fireEvent.click(button("Start Backup"));
    expect(await screen.findByText("Connection not found: lite")).toBeInTheDocument();
    expect(toasts()).toEqual(["Backup failed: Connection not found: lite"]);
  });

  it("an end that beats the reply leaves the job failed, with one toast", async () => {
    server({
      sqlite_dump: () => {
        deliverEvent("backup-progress", { job_id: "job-1", status: "failed", progress: null, output_line: null, error: "disk full" });
        return "job-1";
      },
    });
    render(<ToolsView connectionId="lite" />);
    await typePath("Output File", "/tmp/l.db");
    fireEvent.click(button("Start Backup"));
    expect(await screen.findByText("disk full")).toBeInTheDocument();
    expect(jobStore.getState().jobs.map((j) => [j.id, j.status])).toEqual([["job-1", "failed"]]);
    expect(toasts()).toEqual(["Backup failed: disk full"]);
  });

  it("a running job disables every start and shows only in the form that started it; its toast comes after the form is gone", async () => {
    server();
    const view = await (async () => {
      await startBackup();
      return screen;
    })();
    operation("Restore");
    expect(await view.findByRole("button", { name: "Restoring..." })).toBeDisabled();
    expect(screen.queryByRole("progressbar")).toBeNull();
    operation("DB Sync");
    expect(button("Syncing...")).toBeDisabled();
    operation("Schema Diff");
    ended("completed");
    expect(toasts()).toEqual(["Backup completed successfully"]);
  });
});

import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Connection } from "../api/types";
import { catalogStore } from "../stores/catalogStore";
import { clearSessionPasswords } from "../stores/catalogStore";
import { changesStore } from "../stores/changesStore";
import { tabStore } from "../stores/tabStore";
import { toastStore } from "../stores/toastStore";
import { type FakeHandler, installFakeBridge } from "../test/fakeBridge";
import { pickDefaultSchema } from "../workspace/connectSettings";
import { DbViewer } from "./DbViewer";
import { PASSWORD_NOT_GIVEN } from "./useLiveConnection";
import { forgetShownSchemas, workspaceStore } from "../stores/workspaceStore";
import { viewStore } from "../stores/viewStore";
import { explorerStore } from "../workspace/explorerStore";
import { openWorkspace } from "../test/queueRecords";

const saved = (fields: Partial<Connection> = {}): Connection => ({
  id: "c-1",
  name: "Sales",
  db_type: "postgresql",
  host: "127.0.0.1",
  port: 5432,
  username: "app",
  database: "sales",
  folder_id: null,
  keychain_ref: null,
  environment: null,
  favorite: false,
  ssh_host: null,
  ssh_port: null,
  ssh_user: null,
  ssh_auth_method: null,
  ssh_private_key_path: null,
  ssl_mode: null,
  ssl_ca_path: null,
  ssl_cert_path: null,
  ssl_key_path: null,
  tag_ids: [],
  use_keychain: true,
  created_at: "",
  updated_at: "",
  ...fields,
});

const table = (name: string) => ({ name, schema: "public", table_type: "BASE TABLE" });

function server(overrides: Record<string, FakeHandler> = {}) {
  return installFakeBridge({
    get_connection_password: () => "stored",
    db_connect: () => null,
    db_disconnect: () => null,
    get_databases: () => ["postgres", "sales"],
    get_schemas: () => ["audit", "public"],
    get_tables: () => [table("orders")],
    ...overrides,
  });
}

const view = () => render(<DbViewer connectionId="c-1" onHome={() => {}} onSettings={() => {}} />);
const connects = (sent: { cmd: string; args: Record<string, unknown> }[]) =>
  sent.filter((c) => c.cmd === "db_connect").map((c) => (c.args.config as { database: string | null }).database);
const toasts = () => toastStore.getState().notifications.map((t) => t.message);

beforeEach(() => {
  tabStore.getState().reset();
  changesStore.getState().reset();
  explorerStore.getState().reset();
  openWorkspace(null);
  toastStore.setState({ notifications: [] });
  clearSessionPasswords();
  forgetShownSchemas();
  catalogStore.setState({ connections: [saved()] });
  viewStore.setState({ activeView: "db-viewer" });
});

describe("pickDefaultSchema", () => {
  it.each([
    [[], null, null],
    [["audit", "public"], null, "public"],
    [["x", "main"], null, "main"],
    [["public", "main"], null, "public"],
    [["x", "y"], null, "x"],
    // MySQL/MariaDB: the schemas are the server's databases; the connection's own comes first.
    [["Sys", "marovent_schema", "shop"], "shop", "shop"],
    [["Sys", "shop"], "gone", "Sys"],
    [["app", "public"], "app", "public"],
  ] as [string[], string | null, string | null][])("%j with database %j → %j", (schemas, database, expected) => {
    expect(pickDefaultSchema(schemas, database)).toBe(expected);
  });
});

describe("database viewer connect flow", () => {
  it("connects with the stored password and fills the explorer", async () => {
    const sent = server();
    view();
    await waitFor(() => expect(workspaceStore.getState().tables).toEqual([table("orders")]));
    expect(sent.map((c) => c.cmd)).toEqual(["get_connection_password", "db_connect", "get_databases", "get_schemas", "get_tables"]);
    expect(sent[1]!.args.config).toMatchObject({ password: "stored", database: "sales", ssh_password: null });
    expect(sent[4]!.args).toEqual({ connectionId: "c-1", schema: "public" });
    expect(workspaceStore.getState()).toMatchObject({ currentDatabase: "sales", currentSchema: "public", schemaTreeLoading: false });
    expect(screen.getByText("orders")).toBeInTheDocument();
  });

  it("opened again, the workspace comes back on the schema it showed, while that is still listed", async () => {
    let schemas = ["audit", "public"];
    const sent = server({ get_schemas: () => schemas });
    const first = view();
    await waitFor(() => expect(workspaceStore.getState().currentSchema).toBe("public"));
    fireEvent.change(screen.getByLabelText("Select schema"), { target: { value: "audit" } });
    first.unmount();
    expect(workspaceStore.getState().currentSchema).toBeNull();

    const again = view();
    await waitFor(() => expect(workspaceStore.getState()).toMatchObject({ currentSchema: "audit", schemaTreeLoading: false }));
    expect((screen.getByLabelText("Select schema") as HTMLSelectElement).value).toBe("audit");
    expect(sent.filter((c) => c.cmd === "get_tables").at(-1)!.args).toEqual({ connectionId: "c-1", schema: "audit" });
    again.unmount();

    schemas = ["public"];
    view();
    await waitFor(() => expect(workspaceStore.getState()).toMatchObject({ currentSchema: "public", schemaTreeLoading: false }));
  });

  it("after the session password is refused, the banner's Reconnect asks again", async () => {
    catalogStore.setState({ connections: [saved({ use_keychain: false })] });
    const sent = server();
    view();
    await screen.findByRole("dialog", { name: "Enter password" });
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByRole("alert")).toHaveTextContent(PASSWORD_NOT_GIVEN);
    fireEvent.click(screen.getByRole("button", { name: "Reconnect" }));
    const field = await screen.findByLabelText("Password");
    fireEvent.change(field, { target: { value: "typed" } });
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(connects(sent)).toEqual(["sales"]));
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
  });

  it("asks for the SSH secrets only with an SSH host, password first", async () => {
    catalogStore.setState({ connections: [saved({ ssh_host: "bastion" })] });
    const sent = server({ get_connection_ssh_password: () => "sp", get_connection_ssh_passphrase: () => null });
    view();
    await waitFor(() => expect(connects(sent)).toHaveLength(1));
    expect(sent.slice(0, 4).map((c) => c.cmd)).toEqual([
      "get_connection_password",
      "get_connection_ssh_password",
      "get_connection_ssh_passphrase",
      "db_connect",
    ]);
  });

  it("switches from the server's default database to the first listed one", async () => {
    catalogStore.setState({ connections: [saved({ database: null })] });
    const sent = server({ get_databases: () => ["analytics", "postgres"] });
    view();
    await waitFor(() => expect(connects(sent)).toEqual([null, "analytics"]));
    await waitFor(() => expect(workspaceStore.getState().schemaTreeLoading).toBe(false));
  });

  it("asks for the session password when the keychain is off, then remembers it", async () => {
    catalogStore.setState({ connections: [saved({ use_keychain: false })] });
    const sent = server();
    const first = view();
    const dialog = await screen.findByRole("dialog", { name: "Enter password" });
    expect(dialog).toHaveTextContent("“Sales” has keychain disabled.");
    expect(sent).toEqual([]);
    const field = screen.getByLabelText("Password");
    // The prompt focuses its field in an effect after it renders.
    await waitFor(() => expect(field).toHaveFocus());
    fireEvent.click(screen.getByRole("button", { name: "Connect" }));
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    fireEvent.change(field, { target: { value: "typed" } });
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(connects(sent)).toEqual(["sales"]));
    expect(sent.find((c) => c.cmd === "db_connect")!.args.config).toMatchObject({ password: "typed" });
    first.unmount();
    view();
    await waitFor(() => expect(connects(sent)).toEqual(["sales", "sales"]));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("reverts a database switch that fails", async () => {
    const sent = server({
      db_connect: ({ config }) => {
        if ((config as { database: string }).database === "ghost") throw 'database "ghost" does not exist';
        return null;
      },
    });
    view();
    await waitFor(() => expect(workspaceStore.getState().currentDatabase).toBe("sales"));
    act(() => workspaceStore.getState().setCurrentDatabase("ghost"));
    await waitFor(() => expect(workspaceStore.getState().currentDatabase).toBe("sales"));
    expect(toasts()).toEqual(['Failed to switch database: database "ghost" does not exist']);
    expect(connects(sent)).toEqual(["sales", "ghost"]);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("shows the banner on failure; Reconnect retries and clears it once the server accepts", async () => {
    let reply: string | null = "password authentication failed";
    const sent = server({
      db_connect: () => {
        if (reply) throw reply;
        return null;
      },
    });
    view();
    expect(await screen.findByRole("alert")).toHaveTextContent("password authentication failed");
    expect(toasts()).toEqual(["Failed to connect: password authentication failed"]);
    fireEvent.click(screen.getByRole("button", { name: "Reconnect" }));
    await waitFor(() => expect(connects(sent)).toHaveLength(2));
    expect(screen.getByRole("alert")).toHaveTextContent("password authentication failed");
    reply = null;
    fireEvent.click(screen.getByRole("button", { name: "Reconnect" }));
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
    await waitFor(() => expect(workspaceStore.getState().tables).toHaveLength(1));
  });

  it("hides a dismissed error", async () => {
    server({
      db_connect: () => {
        throw "timeout";
      },
    });
    view();
    fireEvent.click(await screen.findByRole("button", { name: "Dismiss error" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("names a missing connection without sending anything, then disconnects on leaving", async () => {
    catalogStore.setState({ connections: [] });
    const sent = server();
    const mounted = view();
    expect(await screen.findByRole("alert")).toHaveTextContent("Connection not found");
    expect(sent).toEqual([]);
    expect(toasts()).toEqual([]);
    mounted.unmount();
    expect(sent).toEqual([{ cmd: "db_disconnect", args: { connectionId: "c-1" } }]);
  });

  it("closes the active tab on close_tab, and goes home when none is open", async () => {
    server();
    const onHome = vi.fn();
    render(<DbViewer connectionId="c-1" onHome={onHome} onSettings={() => {}} />);
    await waitFor(() => expect(workspaceStore.getState().tables).toHaveLength(1));
    act(() => void tabStore.getState().openTab("public", "orders"));
    fireEvent.keyDown(window, { key: "w", ctrlKey: true });
    expect(tabStore.getState().tabs).toEqual([]);
    expect(onHome).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: "w", ctrlKey: true });
    expect(onHome).toHaveBeenCalledTimes(1);
  });

  it("keeps the tabs and their texts on leaving, and the queue only while a change is pending", async () => {
    server();
    const first = view();
    await waitFor(() => expect(workspaceStore.getState().tables).toHaveLength(1));
    const orders = tabStore.getState().openTab("public", "orders");
    const query = tabStore.getState().openQueryTab();
    tabStore.getState().setTabQuery(query, "SELECT 1 -- not saved");
    act(() => tabStore.getState().setActiveTab(orders));
    changesStore.getState().addChange({ type: "delete", schema: "public", table: "orders", primaryKey: { id: 1 } });
    first.unmount();
    expect(changesStore.getState().changesQueue).toHaveLength(1);
    expect(workspaceStore.getState()).toMatchObject({ target: null, tables: [], databases: [], currentDatabase: null });
    changesStore.setState({ changesQueue: [] });
    const second = view();
    await waitFor(() => expect(tabStore.getState().activeTabId).toBe(orders));
    second.unmount();
    expect(changesStore.getState().changesQueue).toEqual([]);
    expect(tabStore.getState().tabs.map((t) => t.id)).toEqual([orders, query]);
    expect(tabStore.getState().tabs[1]).toMatchObject({ query: "SELECT 1 -- not saved" });
  });

  it("records the open connection and database on connect and on a switch", async () => {
    server();
    view();
    await waitFor(() => expect(workspaceStore.getState().target).toMatchObject({ connectionId: "c-1", database: "sales" }));
    const connected = workspaceStore.getState().target!.generation;
    act(() => workspaceStore.getState().setCurrentDatabase("postgres"));
    await waitFor(() => expect(workspaceStore.getState().target).toMatchObject({ connectionId: "c-1", database: "postgres" }));
    expect(workspaceStore.getState().target!.generation).toBeGreaterThan(connected);
  });
});

describe("workspace rail", () => {
  const railLabels = () =>
    screen.getAllByRole("button").filter((b) => b.closest(".viewer-rail")).map((b) => b.getAttribute("aria-label"));

  it.each([
    ["postgresql", ["Explorer", "Queries", "Schema Visualizer", "Objects", "Tools", "Home", "Settings"]],
    ["sqlite", ["Explorer", "Queries", "Schema Visualizer", "Tools", "Home", "Settings"]],
    ["mariadb", ["Explorer", "Queries", "Tools", "Home", "Settings"]],
    ["redis", ["Home", "Settings"]],
  ])("%s offers %j", async (dbType, labels) => {
    catalogStore.setState({ connections: [saved({ db_type: dbType })] });
    server();
    view();
    expect(railLabels()).toEqual(labels);
    await waitFor(() => expect(workspaceStore.getState().schemaTreeLoading).toBe(false));
  });

  it.each([
    ["postgresql", "db-viewer", true],
    ["postgresql", "settings", false],
    ["mariadb", "db-viewer", false],
  ] as const)("on %s with %s showing, the palette shortcut opens the search: %s", async (dbType, shown, opens) => {
    catalogStore.setState({ connections: [saved({ db_type: dbType })] });
    viewStore.setState({ activeView: shown });
    server({ get_functions: () => [], get_hypertables: () => ({ available: false, reason: null, items: [] }) });
    view();
    await waitFor(() => expect(workspaceStore.getState().schemaTreeLoading).toBe(false));
    fireEvent.keyDown(window, { key: "k", ctrlKey: true });
    expect(tabStore.getState().objectSearchOpen).toBe(opens);
    if (opens) expect(await screen.findByRole("dialog", { name: "Search objects" })).toBeInTheDocument();
    act(() => tabStore.getState().setObjectSearchOpen(false));
  });

  it("follows a view asked for elsewhere, and shows the objects view beside the tab area", async () => {
    server({ get_functions: () => [], get_hypertables: () => ({ available: false, reason: null, items: [] }) });
    view();
    await waitFor(() => expect(workspaceStore.getState().schemaTreeLoading).toBe(false));
    act(() => tabStore.getState().setRequestedView("objects"));
    // The view's code is fetched first, which a busy machine may take a while for.
    expect(await screen.findByRole("combobox", { name: "Object type" }, { timeout: 15_000 })).toBeInTheDocument();
    expect(screen.getByText("Open an object from the list, or open a new query tab")).toBeInTheDocument();
    expect(tabStore.getState().requestedView).toBeNull();
    expect(screen.getByRole("button", { name: "Objects" })).toHaveAttribute("aria-current", "page");
  });

  it("Home and Settings call the frame's handlers", async () => {
    server();
    const onHome = vi.fn();
    const onSettings = vi.fn();
    render(<DbViewer connectionId="c-1" onHome={onHome} onSettings={onSettings} />);
    fireEvent.click(screen.getByRole("button", { name: "Home" }));
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect([onHome.mock.calls.length, onSettings.mock.calls.length]).toEqual([1, 1]);
    await waitFor(() => expect(workspaceStore.getState().schemaTreeLoading).toBe(false));
  });

  it("Tools loads its view on first use, with Backup chosen", async () => {
    catalogStore.setState({ connections: [saved({ db_type: "sqlite", host: "/tmp/a.db" })] });
    server();
    view();
    fireEvent.click(screen.getByRole("button", { name: "Tools" }));
    // The view's code is fetched first, which a busy machine may take a while for.
    const operation = await screen.findByRole("radiogroup", { name: "Operation" }, { timeout: 15_000 });
    expect(within(operation).getByRole("radio", { name: "Backup" })).toHaveAttribute("aria-checked", "true");
    expect(screen.getByRole("button", { name: "Tools" })).toHaveAttribute("aria-current", "page");
    await waitFor(() => expect(workspaceStore.getState().schemaTreeLoading).toBe(false));
  });

  it("hidden under another view, the explorer keeps its filter and lists what changed meanwhile once shown again", async () => {
    catalogStore.setState({ connections: [saved({ db_type: "sqlite", host: "/tmp/a.db" })] });
    server();
    const { container } = view();
    await waitFor(() => expect(workspaceStore.getState().schemaTreeLoading).toBe(false));
    act(() => {
      explorerStore.getState().showFilter(true);
      explorerStore.getState().setFilterText("o");
    });
    const listed = () => [...container.querySelectorAll(".viewer-explorer .viewer-tables__item")].map((item) => item.textContent);
    expect(listed()).toEqual(["orders"]);
    fireEvent.click(screen.getByRole("button", { name: "Tools" }));
    await screen.findByRole("radiogroup", { name: "Operation" }, { timeout: 15_000 });
    act(() => workspaceStore.getState().populate(["main"], ["public"], [table("orders"), table("outbox")]));
    // Unseen, the list is left as it was rather than drawn again.
    expect(listed()).toEqual(["orders"]);
    fireEvent.click(screen.getByRole("button", { name: "Explorer" }));
    await waitFor(() => expect(listed()).toEqual(["orders", "outbox"]));
    expect(explorerStore.getState()).toMatchObject({ filterShown: true, filterText: "o" });
  });
});

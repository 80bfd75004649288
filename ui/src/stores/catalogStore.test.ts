import { beforeEach, describe, expect, it } from "vitest";
import { installFakeCatalog } from "../test/fakeCatalog";
import { connection, folder } from "../test/records";
import { catalogStore, clearSessionPasswords } from "./catalogStore";
import { tabStore } from "./tabStore";
import { workspaceStore } from "./workspaceStore";

const initial = catalogStore.getState();
const store = () => catalogStore.getState();
const ids = (list: { id: string }[]) => list.map((item) => item.id);

beforeEach(() => {
  catalogStore.setState(initial, true);
  clearSessionPasswords();
});

describe("catalogStore", () => {
  it("loads favourites first, each group in the backend's order, then the recent list", async () => {
    const { names } = installFakeCatalog({
      connections: ["a", "b", "c", "d"].map((id) => connection({ id, favorite: id === "b" || id === "d" })),
      recent: ["c", "gone", "a"],
    });
    await store().loadAll();
    expect(ids(store().connections)).toEqual(["b", "d", "a", "c"]);
    expect(store()).toMatchObject({ loading: false, error: null });
    await expect.poll(() => ids(store().recent)).toEqual(["c", "a"]);
    expect(names().slice(0, 3).sort()).toEqual(["get_connections", "get_folders", "get_tags"]);
  });

  it.each([
    ["none", []],
    ["some", ["c", "a"]],
  ])("keeps the recent list it has when the backend answers the same (%s)", async (_, recent) => {
    installFakeCatalog({ connections: ["a", "b", "c"].map((id) => connection({ id })), recent });
    await store().loadAll();
    await store().loadRecent();
    const kept = store().recent;
    expect(ids(kept)).toEqual(recent);
    await store().loadRecent();
    expect(store().recent).toBe(kept);
  });

  it("keeps the arrays and reports the text when a full load fails", async () => {
    installFakeCatalog({ connections: [connection({ id: "a" })] });
    await store().loadAll();
    installFakeCatalog({}, { get_tags: () => { throw "database is locked"; } });
    await store().loadAll();
    expect(store()).toMatchObject({ loading: false, error: "database is locked" });
    expect(ids(store().connections)).toEqual(["a"]);
  });

  it("deletes folder B of A/B/C: C hangs under A and B's connection lands in A", async () => {
    installFakeCatalog({
      folders: [folder("A"), folder("B", "A"), folder("C", "B")],
      connections: [connection({ id: "x", folder_id: "B" })],
    });
    await store().loadAll();
    await store().deleteFolder("B");
    expect(store().folders.map((f) => [f.id, f.parent_id])).toEqual([["A", null], ["C", "A"]]);
    expect(store().connections[0]!.folder_id).toBe("A");
  });

  it("moves a connection with every stored field and no password, and sends nothing for its own folder", async () => {
    const { sent } = installFakeCatalog({
      folders: [folder("f")],
      connections: [connection({ id: "x", use_keychain: false, ssl_mode: "require", tag_ids: ["t"] })],
    });
    await store().loadAll();
    sent.length = 0;
    await store().moveConnection("x", "f");
    await store().moveConnection("x", "f");
    expect(sent).toHaveLength(1);
    const input = sent[0]!.args.input as Record<string, unknown>;
    expect(input).toMatchObject({ folder_id: "f", use_keychain: false, ssl_mode: "require", tag_ids: ["t"] });
    expect(input).not.toHaveProperty("password");
  });

  it("restores both arrays when a selection move fails part-way", async () => {
    let calls = 0;
    installFakeCatalog(
      { connections: ["a", "b", "c"].map((id) => connection({ id })), folders: [folder("f"), folder("g")] },
      { update_connection: () => { if (++calls === 2) throw "disk I/O error"; return null; } },
    );
    await store().loadAll();
    await expect(store().moveSelectionToFolder(["a", "b", "c", "g"], "f")).rejects.toBe("disk I/O error");
    expect(store().connections.map((c) => c.folder_id)).toEqual([null, null, null]);
    expect(store().folders.map((f) => f.parent_id)).toEqual([null, null]);
  });

  it("moves connections and folders of a selection after every command succeeded", async () => {
    const { sent } = installFakeCatalog({
      connections: [connection({ id: "a" })],
      folders: [folder("f"), folder("g", null, { tag_ids: ["t1"] })],
    });
    await store().loadAll();
    await store().moveSelectionToFolder(["g", "nothing", "a"], "f");
    expect(store().connections[0]!.folder_id).toBe("f");
    expect(store().folders.find((f) => f.id === "g")!.parent_id).toBe("f");
    const folderUpdate = sent.find((s) => s.cmd === "update_folder")!;
    expect(folderUpdate.args).toEqual({ id: "g", input: { name: "g", parent_id: "f", tag_ids: ["t1"] } });
  });

  it("keeps a session password in memory only and forgets it with its connection", async () => {
    const { names } = installFakeCatalog({ connections: [connection({ id: "s", use_keychain: false })] });
    await store().loadAll();
    const before = names().length;
    expect(await store().getConnectionPassword("s")).toBeNull();
    store().setSessionPassword("s", "hunter2");
    expect(await store().getConnectionPassword("s")).toBe("hunter2");
    expect(names()).toHaveLength(before);
    await store().deleteConnection("s");
    expect(await store().getConnectionPassword("s")).toBeNull();
  });

  it("closes the tabs of a deleted connection", async () => {
    installFakeCatalog({ connections: [connection({ id: "s" }), connection({ id: "k" })] });
    await store().loadAll();
    for (const id of ["s", "k"]) {
      workspaceStore.getState().open(id, "db");
      tabStore.getState().openQueryTab();
    }
    await store().deleteConnection("s");
    expect(tabStore.getState().tabs.map((tab) => tab.target.connectionId)).toEqual(["k"]);
    workspaceStore.getState().leave();
    tabStore.getState().reset();
  });

  it.each([
    [true, "save_connection_password"],
    [false, "delete_connection_password"],
  ])("creates with use_keychain %s: then %s, never the password in the record", async (useKeychain, then) => {
    const { sent, db } = installFakeCatalog();
    const created = await store().createConnection({
      name: "n", db_type: "postgresql", host: "h", port: 1, tag_ids: [], password: "pw", use_keychain: useKeychain,
    });
    expect(sent.map((s) => s.cmd)).toEqual(["create_connection", then]);
    expect(sent[0]!.args.input).not.toHaveProperty("password");
    expect(db.passwords.get(created.id)).toBe(useKeychain ? "pw" : undefined);
    expect(ids(store().connections)).toEqual([created.id]);
  });

  it("duplicates as name (copy) in the same folder with the same tags and no secret", async () => {
    const { sent } = installFakeCatalog({
      connections: [connection({ id: "p", name: "Prod", folder_id: "f", tag_ids: ["t"], favorite: true })],
    });
    await store().loadAll();
    sent.length = 0;
    const copy = await store().duplicateConnection("p");
    expect(copy).toMatchObject({ name: "Prod (copy)", folder_id: "f", tag_ids: ["t"], favorite: false });
    expect(sent.map((s) => s.cmd)).toEqual(["create_connection"]);
    await expect(store().duplicateConnection("nope")).rejects.toBe("Connection not found");
  });

  it("flips a favourite at once and puts it back when the backend refuses", async () => {
    installFakeCatalog(
      { connections: [connection({ id: "a" })] },
      { set_connection_favorite: () => { throw "readonly database"; } },
    );
    await store().loadAll();
    const pending = store().toggleFavorite("a");
    expect(store().connections[0]!.favorite).toBe(true);
    await expect(pending).rejects.toBe("readonly database");
    expect(store().connections[0]!.favorite).toBe(false);
  });

  it("reads the tag order from the settings and writes it before keeping it", async () => {
    installFakeCatalog({ settings: { tag_order: '["b","a"]' } });
    await store().loadTagOrder();
    expect(store().tagOrder).toEqual(["b", "a"]);
    installFakeCatalog({ settings: { tag_order: "not json" } }, { update_setting: () => { throw "no"; } });
    await store().loadTagOrder();
    await expect(store().setTagOrder(["a"])).rejects.toBe("no");
    expect(store().tagOrder).toEqual(["b", "a"]);
  });
});

import { beforeEach, describe, expect, it } from "vitest";
import { tabStore } from "../stores/tabStore";
import { installFakeBridge } from "../test/fakeBridge";
import { resetQueue } from "../test/queueRecords";
import { resetStores } from "../test/resetStores";
import { changesStore } from "../stores/changesStore";
import { commitAll } from "./commit";
import { workspaceEffects } from "./workspaceEffects";

const tabs = () => tabStore.getState();

beforeEach(() => {
  resetStores();
  resetQueue();
  tabStore.getState().reset();
});

describe("a commit in the workspace", () => {
  it("closes the dropped table's tabs, reloads the active table and lists the tree again", async () => {
    const sent = installFakeBridge({
      execute_change: () => null,
      get_databases: () => ["shop"],
      get_schemas: () => ["public"],
      get_tables: () => [],
    });
    const dropped = tabs().openTab("public", "old");
    const kept = tabs().openTab("public", "users");
    tabs().setTabData(kept, { columns: [], rows: [], total_rows: 0, page: 1, page_size: 50, execution_time_ms: null });
    changesStore.getState().addChange({ type: "drop_table", schema: "public", table: "old" });
    await commitAll(workspaceEffects);
    expect(tabs().tabs.map((t) => t.id)).toEqual([kept]);
    expect(tabs().tabs[0]!.loading).toBe(true);
    expect(tabs().tabs.some((t) => t.id === dropped)).toBe(false);
    expect(sent.map((s) => s.cmd)).toEqual(["execute_change", "get_databases", "get_schemas", "get_tables"]);
    expect(sent.at(-1)!.args.connectionId).toBe("pg");
  });
});

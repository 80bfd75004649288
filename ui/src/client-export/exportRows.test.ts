import { beforeEach, describe, expect, it } from "vitest";
import { catalogStore } from "../stores/catalogStore";
import { installFakeBridge } from "../test/fakeBridge";
import { installFakeClipboard } from "../test/fakeClipboard";
import { column, resetQueue } from "../test/queueRecords";
import { connection } from "../test/records";
import { resetStores } from "../test/resetStores";
import { copyRowsCsv, copyRowsJson, copyRowsSqlInsert } from "../widgets/clipboard";
import { exportRows } from "./exportRows";

const COLUMNS = [column("id"), column("name")];
const ROWS = [[1, "a\\"], [2, null]];
const decoded = (base64: unknown) => new TextDecoder().decode(Uint8Array.from(atob(base64 as string), (c) => c.charCodeAt(0)));

beforeEach(() => {
  resetStores();
  resetQueue({ connectionId: "my", database: "shop" });
  catalogStore.setState({ connections: [connection({ id: "my", db_type: "mariadb" })] });
});

describe("exportRows", () => {
  it("offers {name}.{ext} and writes the file's bytes there", async () => {
    const sent = installFakeBridge({ "plugin:dialog|save": () => "/tmp/x/users.csv", "plugin:fs|write_file": () => null });
    await expect(exportRows(ROWS, COLUMNS, "csv", "users")).resolves.toBe(true);
    expect(sent[0]!.args.defaultPath).toBe("users.csv");
    expect(decoded(sent[1]!.args.contents)).toBe("id,name\n1,a\\\n2,");
  });

  it("quotes the SQL file for the open connection's engine", async () => {
    const sent = installFakeBridge({ "plugin:dialog|save": () => "/tmp/x/t.sql", "plugin:fs|write_file": () => null });
    await exportRows(ROWS, COLUMNS, "sql", "shop.t", { schema: "shop", table: "t" });
    expect(decoded(sent[1]!.args.contents)).toBe(
      "-- shop.t\nINSERT INTO `shop`.`t` (`id`, `name`) VALUES (1, 'a\\\\');\nINSERT INTO `shop`.`t` (`id`, `name`) VALUES (2, NULL);",
    );
  });

  it.each([
    ["a cancelled dialog", "csv", ["plugin:dialog|save"]],
    ["a format not known", "pdf", []],
  ])("writes nothing and answers false for %s", async (_, format, commands) => {
    const sent = installFakeBridge({ "plugin:dialog|save": () => null });
    await expect(exportRows(ROWS, COLUMNS, format, "users")).resolves.toBe(false);
    expect(sent.map((s) => s.cmd)).toEqual(commands);
  });
});

describe("clipboard copies", () => {
  // The web view takes a clipboard write only while a click is handled.
  async function duringClick(copy: () => Promise<boolean>) {
    let result!: Promise<boolean>;
    const button = document.createElement("button");
    button.addEventListener("click", () => (result = copy()));
    button.click();
    return result;
  }

  it.each([
    ["JSON", () => copyRowsJson(COLUMNS, ROWS), '[\n  {\n    "id": 1,\n    "name": "a\\\\"\n  },\n  {\n    "id": 2,\n    "name": null\n  }\n]'],
    ["CSV", () => copyRowsCsv(COLUMNS, ROWS), '"id","name"\n"1","a\\"\n"2",""'],
    [
      "SQL INSERT",
      () => copyRowsSqlInsert("shop", "t", COLUMNS, [ROWS[0]!]),
      "INSERT INTO `shop`.`t` (`id`, `name`) VALUES (1, 'a\\\\');",
    ],
  ])("copies as %s", async (_, copy, text) => {
    const clipboard = installFakeClipboard();
    await expect(duringClick(copy)).resolves.toBe(true);
    expect(clipboard.text).toBe(text);
  });
});

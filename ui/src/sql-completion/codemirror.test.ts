import { autocompletion, completionStatus, currentCompletions, startCompletion } from "@codemirror/autocomplete";
import { PostgreSQL } from "@codemirror/lang-sql";
import { LanguageSupport } from "@codemirror/language";
import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { graphOf, pk, column, tableNode } from "../test/schemaGraphs";
import { changesStore } from "../stores/changesStore";
import { tabStore } from "../stores/tabStore";
import { installFakeBridge } from "../test/fakeBridge";
import { sqlCompletionFor } from "./codemirror";
import { workspaceStore } from "../stores/workspaceStore";
import { openWorkspace } from "../test/queueRecords";

let view: EditorView;

function editor(text: string) {
  view = new EditorView({
    parent: document.body,
    state: EditorState.create({
      doc: text,
      selection: { anchor: text.length },
      extensions: [
        new LanguageSupport(PostgreSQL.language, sqlCompletionFor(PostgreSQL.language)),
        autocompletion({ interactionDelay: 0, activateOnTypingDelay: 0 }),
      ],
    }),
  });
  return view;
}

async function offered(): Promise<string[]> {
  startCompletion(view);
  for (let i = 0; i < 50 && completionStatus(view.state) !== "active"; i++) await new Promise((r) => setTimeout(r, 10));
  return currentCompletions(view.state).map((c) => c.label);
}

beforeEach(() => {
  tabStore.getState().reset();
  workspaceStore.getState().populate([], ["public"], [{ name: "users", schema: "public", table_type: "BASE TABLE" }]);
  workspaceStore.getState().setCurrentSchema("public");
  openWorkspace({ connectionId: "c-1", database: "shop" });
});
afterEach(() => {
  view.destroy();
  openWorkspace(null);
});

describe("completion in a CodeMirror SQL editor", () => {
  it("offers keywords and the schema's tables for the word under the cursor", async () => {
    installFakeBridge({});
    editor("SELECT * FROM us");
    expect(await offered()).toEqual(["users"]);
  });

  it("offers a table's columns after its name and a dot once they are cached", async () => {
    const sent = installFakeBridge({
      get_schema_graph: () => graphOf([tableNode("users", [pk(), column("email")])]),
    });
    editor("SELECT users.");
    await offered();
    await new Promise((r) => setTimeout(r, 20));
    expect(await offered()).toEqual(["id", "email"]);
    expect(sent.filter((c) => c.cmd === "get_schema_graph")).toHaveLength(1);
  });
});

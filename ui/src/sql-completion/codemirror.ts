import type { CompletionContext, CompletionResult, CompletionSource } from "@codemirror/autocomplete";
import type { Language } from "@codemirror/language";
import type { Extension } from "@codemirror/state";
import { columnCache } from "./columnCache";
import { provideCompletions, type SuggestionKind } from "./provider";
import { statementScope } from "./statementScope";
import { workspaceStore } from "../stores/workspaceStore";

// The editor's icons: keyword, structure, field.
const OPTION_TYPES: Record<SuggestionKind, string> = { keyword: "keyword", table: "class", column: "property" };
const WORD_BEFORE = /[A-Za-z0-9_]*$/;
// How far around the cursor the statement is looked for: a long script is not read whole per key.
const STATEMENT_REACH = 20_000;

/** The completion provider as CodeMirror asks it: the workspace and the open connection of now. */
export const sqlCompletionSource: CompletionSource = (context: CompletionContext): CompletionResult | null => {
  const line = context.state.doc.lineAt(context.pos);
  const before = line.text.slice(0, context.pos - line.from);
  const word = WORD_BEFORE.exec(before)![0];
  const from = context.pos - word.length;
  const { tables, currentSchema } = workspaceStore.getState();
  const start = Math.max(0, context.pos - STATEMENT_REACH);
  const around = context.state.doc.sliceString(start, context.pos + STATEMENT_REACH);
  const { suggestions, incomplete } = provideCompletions(
    before,
    { tables, currentSchema },
    workspaceStore.getState().target,
    columnCache,
    statementScope(around, context.pos - start),
  );
  if (!context.explicit && word === "" && suggestions.length > 0 && !/\.\s*$/.test(before)) return null;
  return {
    from,
    // The boost keeps the provider's order (keywords as listed, columns as in the table).
    options: suggestions.map((s, i) => ({ label: s.label, type: OPTION_TYPES[s.kind], boost: Math.max(-99, 99 - i) })),
    // Without validFor the editor asks again at the next key press, which is what an
    // incomplete answer wants; a complete list is narrowed by the editor itself.
    ...(incomplete ? {} : { validFor: /^[A-Za-z0-9_]*$/ }),
  };
};

/** Registers the provider in a SQL language's data, so every editor of that language asks it. */
export function sqlCompletionFor(language: Language): Extension {
  return language.data.of({ autocomplete: sqlCompletionSource });
}

import { HighlightStyle, syntaxHighlighting } from "@codemirror/language";
import { EditorView } from "@codemirror/view";
import { tags } from "@lezer/highlight";
import { DARK_SQL_PALETTE, LIGHT_SQL_PALETTE, paletteProperties } from "./palette";

// A dark theme over transparent backgrounds, so the editor sits on the app's
// own surface. Its colours go through custom properties, set from the dark
// palette and replaced by the light one under the light appearance.
const themeSpec = {
  "&": {
    ...paletteProperties(DARK_SQL_PALETTE),
    backgroundColor: "#00000000",
    color: "var(--sql-text)",
    height: "100%",
  },
  ":root.light &": paletteProperties(LIGHT_SQL_PALETTE),
  ".cm-scroller": { overflow: "auto" },
  ".cm-content": { caretColor: "var(--sql-caret)" },
  ".cm-cursor, .cm-dropCursor": { borderLeftColor: "var(--sql-caret)" },
  ".cm-gutters": {
    backgroundColor: "#00000000",
    color: "var(--sql-line-number)",
    border: "none",
  },
  ".cm-activeLine": { backgroundColor: "var(--sql-current-line)" },
  ".cm-activeLineGutter": {
    backgroundColor: "var(--sql-current-line)",
    color: "var(--sql-active-line-number)",
  },
  "&.cm-focused .cm-selectionBackground, .cm-selectionBackground, .cm-content ::selection": {
    backgroundColor: "var(--sql-selection)",
  },
  ".cm-placeholder": { color: "var(--sql-placeholder)" },
  ".cm-tooltip": {
    backgroundColor: "var(--color-surface-raised, #27272a)",
    color: "var(--color-text, #fafafa)",
    border: "1px solid var(--color-border-hover, #3f3f46)",
  },
  ".cm-tooltip-autocomplete > ul > li[aria-selected]": {
    backgroundColor: "var(--color-accent, #2563eb)",
    color: "var(--color-accent-contrast, #ffffff)",
  },
};

/** The editor's look: the `marovent-sql` theme. */
export const maroventSqlTheme = EditorView.theme(themeSpec, { dark: true });

const highlight = HighlightStyle.define(
  [
    { tag: [tags.keyword, tags.operatorKeyword, tags.modifier], color: "var(--sql-keyword)" },
    { tag: [tags.string, tags.special(tags.string)], color: "var(--sql-string)" },
    { tag: [tags.number, tags.bool, tags.null], color: "var(--sql-number)" },
    { tag: [tags.comment, tags.lineComment, tags.blockComment], color: "var(--sql-comment)", fontStyle: "italic" },
    { tag: [tags.typeName, tags.standard(tags.name)], color: "var(--sql-type)" },
    { tag: [tags.special(tags.name), tags.quote], color: "var(--sql-quoted)" },
    { tag: [tags.operator, tags.punctuation, tags.bracket], color: "var(--sql-punctuation)" },
  ],
  { themeType: "dark" },
);

export const maroventSqlHighlighting = syntaxHighlighting(highlight);

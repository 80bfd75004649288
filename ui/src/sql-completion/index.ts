export { sqlCompletionFor, sqlCompletionSource } from "./codemirror";
export { provideCompletions, tableContext, type Completions, type Suggestion } from "./provider";
export { columnCache } from "./columnCache";
export { statementScope, type StatementScope, type NamedTable } from "./statementScope";

export { sqlCompletionFor, sqlCompletionSource } from "./codemirror";
export { provideCompletions, tableContext, type Completions, type Suggestion } from "./provider";
export { columnCache } from "./columnCache";

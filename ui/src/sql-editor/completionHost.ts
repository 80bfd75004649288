// The SQL editor hosts exactly one completion provider, registered once by
// the completion module when the interface starts. Only types are imported
// here, so registering does not load the editor's chunk.
import type { CompletionContext, CompletionResult, CompletionSource } from "@codemirror/autocomplete";

let registered: CompletionSource | null = null;

/** Installs the provider every SQL editor asks; a later call replaces it. */
export function registerSqlCompletionSource(source: CompletionSource | null): void {
  registered = source;
}

/**
 * What the editors mount in the SQL language's data: it asks the provider
 * registered at the time of the request, so editors opened before the
 * registration complete too. Without a provider nothing is offered.
 */
export function hostedCompletionSource(
  context: CompletionContext,
): CompletionResult | null | Promise<CompletionResult | null> {
  return registered ? registered(context) : null;
}

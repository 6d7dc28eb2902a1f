// The texts of every language, which the build writes from po/ (cmake/catalogues.cmake).
export const LANGUAGES: string[];
// By language, then by message id (context, U+0004, id for a message with a context).
export const TEXTS: Record<string, Record<string, string>>;

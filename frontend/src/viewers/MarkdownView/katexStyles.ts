// KaTeX's styles and fonts, bundled with the app and loaded with the first formula.
import 'katex/dist/katex.min.css';

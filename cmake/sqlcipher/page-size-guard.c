  /* Merkbox: SQLite takes the page size from the header of page 1 and reads the pages again
     at that size, into buffers of that size, while the cipher always works on whole pages of
     its own size. A file that declares any other size would make it read and write past the
     page buffer, so such a page is refused like one that fails its check. */
  if(sqlite3BtreePager(ctx->pBt)->pageSize != ctx->page_sz) {
    sqlcipher_log(SQLCIPHER_LOG_ERROR, SQLCIPHER_LOG_CORE, "sqlite3Codec: pager page size differs from the cipher's");
    sqlcipher_codec_ctx_set_error(ctx, SQLITE_NOTADB);
    if(mode == CODEC_READ_OP) {
      memset(pData, 0, (size_t) sqlite3BtreePager(ctx->pBt)->pageSize);
      out = pData;
    }
    goto cleanup;
  }

